// Looking at the ring without changing it.
#include "game/tasks/task_ring.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

using namespace tasks;

// (handler) → the data of the first task in ring order with that handler, or 0.
GUEST_FUNCTION(0007C050) {
  const uint32_t handler = guest::Arg(ctx, 0), s0 = Sentinel(0);
  ctx.eax = 0;
  for (uint32_t n = Next(s0); n != s0; n = Next(n)) {
    if (Handler(n) == handler) {
      ctx.eax = DataOf(n);
      break;
    }
  }
  guest::Return(ctx);
}

// () → the number of tasks: nodes of the ring that are not sentinels.
GUEST_FUNCTION(0007C080) {
  const uint32_t s0 = Sentinel(0);
  uint32_t count = 0;
  for (uint32_t n = Next(s0); n != s0; n = Next(n)) count += Handler(n) != 0;
  ctx.eax = count;
  guest::Return(ctx);
}

// () → sentinel 0, after a walk round the ring that changes nothing.
GUEST_FUNCTION(0007C0B0) {
  const uint32_t s0 = Sentinel(0);
  uint32_t n = Next(s0);
  while (n != s0) n = Next(n);
  ctx.eax = n;
  guest::Return(ctx);
}
