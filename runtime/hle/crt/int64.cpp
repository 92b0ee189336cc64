// The run-time library's 64-bit integer multiply, division and shifts. The
// division of INT64_MIN by -1 gives INT64_MIN, as the hardware sequence of
// the library does (it divides unsigned and negates), never host undefined
// behaviour; a zero divisor is a divide error the guest cannot go on from.
#include "runtime/hle/crt/int64.h"

#include <cstdint>

#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/guest_call.h"

namespace {

uint64_t Pair(const X86Context& ctx, int i) {
  return uint64_t{guest::Arg(ctx, i + 1)} << 32 | guest::Arg(ctx, i);
}

void SetPair(X86Context& ctx, uint64_t v) {
  ctx.eax = static_cast<uint32_t>(v);
  ctx.edx = static_cast<uint32_t>(v >> 32);
}

}  // namespace

GUEST_REPLACEMENT(000E4150) {
  SetPair(ctx, Pair(ctx, 0) * Pair(ctx, 2));
  guest::Return(ctx, 16);
}

GUEST_REPLACEMENT(000E3CF0) {
  const uint64_t a = Pair(ctx, 0), b = Pair(ctx, 2);
  if (b == 0) x86_trap(ctx, 0xE3CF0, "64-bit division by zero");
  // Magnitudes divide unsigned; the sign is applied afterwards in wrapping
  // arithmetic, so INT64_MIN / -1 comes back as INT64_MIN.
  const bool a_negative = (a >> 63) != 0, b_negative = (b >> 63) != 0;
  const uint64_t q = (a_negative ? 0 - a : a) / (b_negative ? 0 - b : b);
  SetPair(ctx, a_negative != b_negative ? 0 - q : q);
  guest::Return(ctx, 16);
}

GUEST_REPLACEMENT(000E4130) {
  const uint32_t n = ctx.ecx & 0xFF;
  const uint64_t v = uint64_t{ctx.edx} << 32 | ctx.eax;
  SetPair(ctx, n >= 64 ? 0 : v << n);
  guest::Return(ctx);
}

GUEST_REPLACEMENT(000E4100) {
  const uint32_t n = ctx.ecx & 0xFF;
  const int64_t v = static_cast<int64_t>(uint64_t{ctx.edx} << 32 | ctx.eax);
  SetPair(ctx, static_cast<uint64_t>(v >> (n >= 64 ? 63 : n)));
  guest::Return(ctx);
}
