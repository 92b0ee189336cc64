/*
 * Keeps the state a fuzz target needs for the whole process, writes out its seeds and reports its
 * failed checks. The guest address space, the guest window and the scratch folder are each made on
 * first use and then kept, so a target can ask for them on every input. GuestWindow sets up the
 * address space itself. LLVMFuzzerInitialize runs before the first input and, when asked for
 * seeds, ends the process before fuzzing starts.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/memory.h"

namespace fuzz {

namespace fs = std::filesystem;

void EnsureGuest() {
  if (kernel::g_base) return;
  if (!mem::Init()) {
    std::fprintf(stderr, "fuzz: could not reserve the guest address space\n");
    std::abort();
  }
  kernel::g_base = mem::Base();
  dispatch::Init();
}

// The first call fixes the window's size; a later one may ask for that much or less and gets the
// same base.
uint32_t GuestWindow(uint32_t size) {
  EnsureGuest();
  static uint32_t s_base = 0, s_size = 0;
  if (s_base == 0) {
    // A base of 0 leaves the address to the allocator; one still 0 afterwards means it failed.
    uint32_t base = 0, reserved = size;
    mem::AllocateVirtual(base, reserved, mem::MEM_RESERVE | mem::MEM_COMMIT | mem::MEM_TOP_DOWN,
                         mem::PAGE_READWRITE);
    if (base == 0) {
      std::fprintf(stderr, "fuzz: no guest window of %u bytes\n", size);
      std::abort();
    }
    s_base = base;
    s_size = size;
  }
  if (size > s_size) std::abort();  // one window size per program
  return s_base;
}

namespace {
struct Scratch {
  fs::path path;
  Scratch() {
    // The process id keeps programs running side by side apart; a folder left under a reused id is
    // cleared first.
    path = fs::temp_directory_path() / ("tarnwick-fuzz-" + std::to_string(::getpid()));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};
}  // namespace

// abort() skips static destructors, so a failed check leaves the folder in place.
const fs::path& ScratchDir() {
  static Scratch s_scratch;
  return s_scratch.path;
}

void WriteFile(const fs::path& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Low byte first on any host: 0x1234 becomes 34 12.
void Put16(Bytes& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v));
  Put16(out, static_cast<uint16_t>(v >> 16));
}
void Put64(Bytes& out, uint64_t v) {
  Put32(out, static_cast<uint32_t>(v));
  Put32(out, static_cast<uint32_t>(v >> 32));
}
void PutText(Bytes& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

void CheckFailed(const char* what, const char* file, int line) {
  std::fprintf(stderr, "fuzz: check failed: %s (%s:%d)\n", what, file, line);
  std::abort();
}

}  // namespace fuzz

// In a libFuzzer program, TARNWICK_FUZZ_SEEDS=<folder> writes the target's
// seed inputs there (seed-000, seed-001, ...) and ends the program.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* dir = std::getenv("TARNWICK_FUZZ_SEEDS");
  if (!dir || !*dir) return 0;
  std::filesystem::create_directories(dir);
  const std::vector<fuzz::Bytes> seeds = fuzz::Seeds();
  for (size_t i = 0; i < seeds.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "seed-%03zu", i);
    fuzz::WriteFile(std::filesystem::path(dir) / name, seeds[i].data(), seeds[i].size());
  }
  std::printf("fuzz: %zu seeds written to %s\n", seeds.size(), dir);
  std::exit(0);
}
