/*
 * Turns a comparison of two doubles into guest x87 condition bits.
 */
#include <cmath>

#include "runtime/cpu/support.h"
#include "runtime/cpu/x87.h"

void x87_compare(X86Context& ctx, double a, double b) {
  uint16_t bits;
  if (std::isnan(a) || std::isnan(b)) {
    bits = x87::kC3 | x87::kC2 | x87::kC0;
  } else if (a > b) {
    bits = 0;
  } else if (a < b) {
    bits = x87::kC0;
  } else {
    bits = x87::kC3;
  }
  // 0xBAFF clears C0, C2 and C3, keeping other bits.
  ctx.fpu_status = static_cast<uint16_t>((ctx.fpu_status & 0xBAFF) | bits);
}
