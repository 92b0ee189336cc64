// Resource bank images and packed member streams as the file services meet
// them on the disc. The first byte picks the reader: a packed stream (a
// 16-bit output size, then the stream) or a bank image whose table and
// members are checked and then unpacked. Nothing may be written outside the
// destination, and a delivery is all of the member or nothing.
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "game/files/files.h"
#include "tests/fixtures/bank_writer.h"

namespace {

constexpr size_t kGuard = 64;
constexpr uint8_t kFill = 0xA5;
constexpr uint32_t kLargestMember = 1 << 20;

// Unpacks into a destination of exactly `size` bytes between two guards.
void UnpackChecked(const uint8_t* stream, uint32_t stored, uint32_t size) {
  std::vector<uint8_t> out(kGuard + size + kGuard, kFill);
  const uint32_t got = game::files::Unpack(out.data() + kGuard, stream, stored, size);
  FUZZ_CHECK(got == 0 || got == size);
  for (size_t i = 0; i < kGuard; ++i) {
    FUZZ_CHECK(out[i] == kFill);
    FUZZ_CHECK(out[kGuard + size + i] == kFill);
  }
}

uint32_t Word(const uint8_t* at) {
  uint32_t v;
  std::memcpy(&v, at, 4);
  return v;
}

void Bank(const uint8_t* image, size_t bytes) {
  if (bytes < 32) return;
  const uint32_t count = Word(image + 4), table = Word(image + 8);
  if (!game::files::TableFits(count, table, bytes, "fuzzed bank")) return;
  for (uint32_t k = 0; k < count; ++k) {
    const uint8_t* entry = image + table + 32 * k;
    const uint32_t offset = Word(entry + 20), stored = Word(entry + 24), size = Word(entry + 28);
    if (!game::files::MemberFits(offset, stored, bytes, "fuzzed bank")) continue;
    FUZZ_CHECK(uint64_t{offset} + stored <= bytes);
    if (size <= kLargestMember) UnpackChecked(image + offset, stored, size);
  }
}

}  // namespace

std::vector<fuzz::Bytes> fuzz::Seeds() {
  using fixtures::Pattern;
  std::vector<Bytes> seeds;
  const auto stream = [&](uint16_t size, Bytes s) {
    Bytes seed = {0};
    Put16(seed, size);
    seed.insert(seed.end(), s.begin(), s.end());
    seeds.push_back(seed);
  };
  stream(4, {0xC1, 0x41, 0x42, 0xFE, 0x00, 0x00, 0x00});
  stream(10, {0xA8, 0x7A, 0xFF, 0xFF, 0x00, 0x00, 0x00});
  stream(300, fixtures::PackLiterals(Pattern(300, 1)));
  stream(3, {0x00, 0xFE});
  const auto bank = [&](Bytes image) {
    Bytes seed = {1};
    seed.insert(seed.end(), image.begin(), image.end());
    seeds.push_back(seed);
  };
  bank(fixtures::WriteBank({{"plain.dat", Pattern(100, 2), {}},
                            fixtures::PackedMember("/packed.dat", Pattern(200, 3))}));
  bank(fixtures::WriteBank({}));
  Bytes damaged = fixtures::WriteBank({{"far.dat", Pattern(64, 4), {}}});
  damaged[32 + 20] = 0xF0;
  bank(damaged);
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Reader in(data, size);
  const uint8_t kind = in.Take<uint8_t>();
  if (kind % 2 == 0) {
    const uint16_t out_size = in.Take<uint16_t>();
    const std::string_view stream = in.Rest();
    UnpackChecked(reinterpret_cast<const uint8_t*>(stream.data()),
                  static_cast<uint32_t>(stream.size()), out_size);
  } else {
    const std::string_view image = in.Rest();
    Bank(reinterpret_cast<const uint8_t*>(image.data()), image.size());
  }
  return 0;
}
