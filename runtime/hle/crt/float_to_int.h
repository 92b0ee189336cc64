// The run-time library's float-to-integer conversion, as the game calls it.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/x87.h"

GUEST_DECLARE(000E3930);  // pops the x87 top -> edx:eax, truncated toward zero

namespace crt {

// `v` pushed on the x87 stack and converted by the run-time library; the low
// 32 bits, which is what the game's callers keep.
inline uint32_t TruncateToInt(X86Context& ctx, double v) {
  x87::Push(ctx, v);
  return guest::Call(ctx, sub_000E3930);
}
inline int32_t TruncateToSigned(X86Context& ctx, double v) {
  return static_cast<int32_t>(TruncateToInt(ctx, v));
}

}  // namespace crt
