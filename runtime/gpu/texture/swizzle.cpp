/*
 * Builds disjoint bit masks for the three coordinates and scatters a coordinate's bits into its
 * mask, so the scattered parts combine with a plain OR.
 */
#include "runtime/gpu/texture/swizzle.h"

namespace gpu {

namespace {
// The smallest n with 2^n >= v.
uint32_t Log2Ceil(uint32_t v) {
  // Sizes round up: 5 needs 3 bits, 1 needs none.
  uint32_t n = 0;
  while (n < 32 && (uint64_t{1} << n) < v) ++n;
  return n;
}
}  // namespace

SwizzleMasks MakeSwizzleMasks(uint32_t width, uint32_t height, uint32_t depth) {
  const uint32_t lw = Log2Ceil(width), lh = Log2Ceil(height), ld = Log2Ceil(depth);
  SwizzleMasks m;
  uint32_t bit = 0;
  for (uint32_t s = 0; (s < lw || s < lh || s < ld) && bit < 32; ++s) {
    if (s < lw && bit < 32) m.x |= 1u << bit++;
    if (s < lh && bit < 32) m.y |= 1u << bit++;
    if (s < ld && bit < 32) m.z |= 1u << bit++;
  }
  return m;
}

uint32_t Deposit(uint32_t value, uint32_t mask) {
  uint32_t out = 0;
  // Value 3 in mask 0b1010 gives 0b1010; value bits beyond the mask's are dropped.
  for (uint32_t bit = 1; mask != 0 && value != 0; bit <<= 1) {
    if (mask & bit) {
      if (value & 1) out |= bit;
      value >>= 1;
      mask &= ~bit;
    }
  }
  return out;
}

}  // namespace gpu
