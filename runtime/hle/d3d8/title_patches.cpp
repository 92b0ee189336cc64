// Replacements made for this title alone: three library routines that wait
// on the console's graphics chip (which does not exist here) return at once,
// and the game's screen clear is wrapped (its own body does the work).
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/routine_bodies.h"

// Sets a chip register bit and spins until the chip answers.
GUEST_REPLACEMENT(000EF960) {
  guest::Return(ctx);
}

// The same handshake, then a spin on the busy query.
GUEST_REPLACEMENT(000EFAA0) {
  guest::Return(ctx);
}

// Whether the chip is still busy: never.
GUEST_REPLACEMENT(000EB640) {
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_REPLACEMENT(00016C50) {
  // The game's own screen-clear routine.
  const X86Function body = cpu::FindBody(0x16C50);
  if (body == nullptr) {
    x86_trap(ctx, guest::Read32(ctx.esp), "the screen clear body __imp__sub_00016C50 is missing");
  }
  body(ctx, base);
}
