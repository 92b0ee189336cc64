#include "runtime/gpu/shaders/hash.h"

#include <cstring>

namespace gpu {
namespace {

constexpr uint64_t kK1 = 0x9e3779b97f4a7c15ull;
constexpr uint64_t kK2 = 0xe7037ed1a0b428dbull;

// The full 128-bit product with its halves folded together: every input bit
// reaches every output bit in one multiply.
inline uint64_t Fold(uint64_t x, uint64_t y) {
  unsigned __int128 p = static_cast<unsigned __int128>(x) * y;
  return static_cast<uint64_t>(p) ^ static_cast<uint64_t>(p >> 64);
}

inline uint64_t Word(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);  // the host is little-endian like the key layout
  return v;
}

}  // namespace

unsigned long long Hash(const void* data, unsigned long long size, unsigned long long seed) {
  const auto* p = static_cast<const unsigned char*>(data);
  uint64_t h = seed ^ kK1;
  uint64_t i = 0;
  for (; i + 16 <= size; i += 16) h = Fold(Word(p + i) ^ kK2, h ^ Word(p + i + 8));
  const uint64_t rest = size - i;
  if (rest > 0) {
    uint64_t a = 0;
    if (rest >= 8) {
      h ^= Word(p + size - 8);
      a = Word(p + i);
    } else {
      std::memcpy(&a, p + i, rest);
    }
    h = Fold(a ^ kK2, h ^ rest);
  }
  return Fold(h ^ kK1, size ^ kK2);
}

}  // namespace gpu
