// The library's own SetVertexShaderConstant, which the game calls directly
// (register in ecx, data address in edx, count of 32-bit words on the stack,
// popped). It has the effect of the constant hooks: whole registers from the
// first one on, none past register 191.
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/kernel/args.h"

GUEST_DECLARE(000EC2A0);  // constants by count: ecx register, edx data, stack word count

GUEST_REPLACEMENT(000EC380) {
  const uint32_t words = kernel::Args(ctx)[0];
  guest::Call(ctx, sub_000EC2A0, {words}, {.ecx = ctx.ecx, .edx = ctx.edx},
              guest::Convention::kStdcall);
  kernel::ReturnStdcall(ctx, 1, 0);
}
