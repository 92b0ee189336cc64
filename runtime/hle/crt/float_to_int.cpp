// The run-time library's float-to-integer conversion: pops the x87 stack top
// and returns it truncated toward zero as a 64-bit integer in edx:eax. Values
// without a 64-bit integer (NaN, out of range) give the x87's integer
// indefinite, as fistp does.
#include <cmath>
#include <cstdint>

#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/x87.h"

GUEST_REPLACEMENT(000E3930) {
  const double v = std::trunc(x87::Pop(ctx));
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  const uint64_t r = (v >= -kLimit && v < kLimit) ? static_cast<uint64_t>(static_cast<int64_t>(v))
                                                  : 0x8000000000000000ull;
  ctx.eax = static_cast<uint32_t>(r);
  ctx.edx = static_cast<uint32_t>(r >> 32);
  guest::Return(ctx);
}
