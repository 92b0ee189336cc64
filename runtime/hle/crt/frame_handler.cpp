// The run-time library's exception frame handler. Translated routines do
// not raise guest exceptions through frames, so reaching it means a guest
// exception reached a routine that expects to unwind one: nothing sound
// can follow.
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/crt/exit_list.h"

GUEST_FUNCTION(000E420D) {
  x86_trap(ctx, guest::Read32(ctx.esp), "run-time exception frame handler reached");
}
