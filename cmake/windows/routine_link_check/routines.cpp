// A routine of the game and the body of a routine the runtime wraps, each
// used from the other object of this check.
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/routine_bodies.h"

GUEST_FUNCTION(00001000) {
  ctx.eax = 1;
}

GUEST_BODY(00002000) {
  ctx.eax += 2;
}
