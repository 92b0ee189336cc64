// Building the ring.
#include "game/tasks/task_ring.h"

#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

using namespace tasks;

// Ring build: eax = first sentinel, ecx = count of contiguous 16-byte sentinels.
GUEST_FUNCTION(0007BDF0) {
  const uint32_t s0 = ctx.eax, count = ctx.ecx;
  Next(s0) = s0;
  Prev(s0) = s0;
  Handler(s0) = 0;
  Pool(s0) = 0;
  for (uint32_t k = 1; k < count; ++k) {
    const uint32_t s = s0 + kNodeSize * (k - 1), t = s + kNodeSize;
    Next(t) = s0;
    Prev(t) = s;
    Prev(s0) = t;
    Next(s) = t;
    Handler(t) = 0;
    Pool(t) = 0;
  }
  guest::Return(ctx);
}

// Task manager start-up: the counter cleared and the thirty sentinels linked.
GUEST_FUNCTION(0007BE30) {
  guest::Write32(kConsumedCounter, 0);
  guest::Call(ctx, sub_0007BDF0, {},
              {.eax = kSentinels, .ecx = static_cast<uint32_t>(kPriorities)});
  guest::Return(ctx);
}
