// Replays a fuzz target's seeds and every kept input of a crash found and
// fixed (fuzz/regressions/<target>/), so the ordinary suite, and its
// sanitized build above all, guards those fixes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

void Replay(const fuzz::Bytes& input) {
  // libFuzzer never hands a target a null pointer for an empty input.
  static const uint8_t kEmpty = 0;
  LLVMFuzzerTestOneInput(input.empty() ? &kEmpty : input.data(), input.size());
}

TEST(FuzzReplay, TARNWICK_FUZZ_TARGET) {
  for (const fuzz::Bytes& seed : fuzz::Seeds()) Replay(seed);
  const fs::path kept = fs::path(TARNWICK_FUZZ_REGRESSIONS);
  if (!fs::is_directory(kept)) return;
  for (const fs::directory_entry& e : fs::directory_iterator(kept)) {
    if (!e.is_regular_file()) continue;
    SCOPED_TRACE(e.path().string());
    std::ifstream in(e.path(), std::ios::binary);
    Replay(fuzz::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }
}

}  // namespace
