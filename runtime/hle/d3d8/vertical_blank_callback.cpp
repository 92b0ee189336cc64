// The graphics library's store of the vertical-blank callback: stdcall
// (routine). The device keeps the routine in its own data, where the
// runtime's vertical-blank thread reads it before each call; 0 removes it.
#include "runtime/hle/d3d8/vertical_blank_callback.h"
#include "runtime/cpu/guest_call.h"

GUEST_FUNCTION(000EB020) {
  const uint32_t routine = guest::Arg(ctx, 0);
  __atomic_store_n(guest::Word(d3d::kVerticalBlankCallback), routine, __ATOMIC_RELEASE);
  ctx.eax = 0;
  guest::Return(ctx, 4);
}
