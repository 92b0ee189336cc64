// The console's swizzled texel order. For a w x h x d level, index bits are
// handed out in steps: in each step one bit to x (while x has bits left), the
// next to y, the next to z. So x owns the lowest bit, and a dimension that has
// run out stops taking bits (64 x 4 interleaves x and y twice, then x takes
// the remaining four bits in a row).
#pragma once

#include <cstdint>

namespace gpu {

struct SwizzleMasks {
  uint32_t x = 0, y = 0, z = 0;  // the index bits owned by each coordinate
};

// Masks for a level of the given size (each at least 1).
SwizzleMasks MakeSwizzleMasks(uint32_t width, uint32_t height, uint32_t depth);

// Spreads `value` into the set bits of `mask`, lowest bit first.
uint32_t Deposit(uint32_t value, uint32_t mask);

// The texel index of (x, y, z); multiply by the bytes per texel for the offset.
inline uint32_t SwizzleIndex(const SwizzleMasks& m, uint32_t x, uint32_t y, uint32_t z = 0) {
  return Deposit(x, m.x) | Deposit(y, m.y) | Deposit(z, m.z);
}

}  // namespace gpu
