// Deleting a task (data): unlinked, then returned to its pool or the
// GameHeap. The node keeps its own links, handler and pool words, so a walk
// that already holds a link to it can still read them.
#include "game/heap/game_heap.h"
#include "game/tasks/task_ring.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

using namespace tasks;

GUEST_FUNCTION(0007C010) {
  const uint32_t n = NodeOf(guest::Arg(ctx, 0));
  const uint32_t next = Next(n), prev = Prev(n);
  Next(prev) = next;
  Prev(next) = prev;
  if (const uint32_t pool = Pool(n)) {
    const uint32_t e = n - kPoolLinkSize;
    guest::Write32(e, guest::Read32(pool));
    guest::Write32(pool, e);
  } else {
    guest::Call(ctx, sub_00079FA0, {kGameHeap, n});
  }
  guest::Return(ctx);
}
