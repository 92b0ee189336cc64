// Shared pieces of the fuzz targets. Each target (a *_fuzz.cpp file) defines
// LLVMFuzzerTestOneInput and fuzz::Seeds(); the same file is linked into a
// libFuzzer program (TARNWICK_FUZZ builds) and into a test of the ordinary
// suite that replays its seeds and the kept inputs of fixed crashes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

using Bytes = std::vector<uint8_t>;

// The seed inputs of this target, built from the test fixtures' generators
// and the tests' own cases.
std::vector<Bytes> Seeds();

// Reserves the guest address space once per process.
void EnsureGuest();
// A committed guest range of `size` bytes, allocated once per process and
// kept: every run of a target reuses it.
uint32_t GuestWindow(uint32_t size);
// A host folder of this process, removed at exit.
const std::filesystem::path& ScratchDir();
// Writes `bytes` to `path`, replacing it.
void WriteFile(const std::filesystem::path& path, const uint8_t* data, size_t size);

// Takes fixed-size fields off the front of a fuzz input; past the end every
// field reads as zero.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  template <class T>
  T Take() {
    T v{};
    const size_t n = sizeof(T) < size_ ? sizeof(T) : size_;
    std::memcpy(&v, data_, n);
    data_ += n;
    size_ -= n;
    return v;
  }
  // Up to `n` bytes.
  std::string_view TakeBytes(size_t n) {
    if (n > size_) n = size_;
    std::string_view out(reinterpret_cast<const char*>(data_), n);
    data_ += n;
    size_ -= n;
    return out;
  }
  std::string_view Rest() { return TakeBytes(size_); }

 private:
  const uint8_t* data_;
  size_t size_;
};

// Little-endian words into a seed.
void Put16(Bytes& out, uint16_t v);
void Put32(Bytes& out, uint32_t v);
void Put64(Bytes& out, uint64_t v);
void PutText(Bytes& out, std::string_view text);

}  // namespace fuzz

// A fuzz target's own check failed: print it and abort, so that libFuzzer
// keeps the input and the replay test fails.
#define FUZZ_CHECK(cond)                                         \
  do {                                                           \
    if (!(cond)) ::fuzz::CheckFailed(#cond, __FILE__, __LINE__); \
  } while (0)

namespace fuzz {
[[noreturn]] void CheckFailed(const char* what, const char* file, int line);
}
