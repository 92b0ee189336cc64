// A graphics-library routine the start-up calls once and whose answer it
// keeps: stdcall (0) -> 1.
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

GUEST_FUNCTION(000F0440) {
  ctx.eax = 1;
  guest::Return(ctx, 4);
}
