// Creating tasks: from the GameHeap at the head or the tail of a priority, or
// from a FreeListPool at the tail. The data is not cleared.
#include "game/heap/free_list_pool.h"
#include "game/heap/game_heap.h"
#include "game/tasks/task_ring.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

using namespace tasks;

namespace {

void InsertAfter(uint32_t a, uint32_t n) {
  Next(n) = static_cast<uint32_t>(Next(a));
  Prev(n) = a;
  Prev(Next(a)) = n;
  Next(a) = n;
}

// At the tail of the priority: before the next sentinel, so priority 29 goes
// before sentinel 0 (a signed remainder, as the game computes it).
void InsertAtTail(int32_t priority, uint32_t n) {
  const uint32_t b = Sentinel((priority + 1) % kPriorities);
  const uint32_t a = Prev(b);
  Next(n) = b;
  Prev(n) = a;
  Prev(b) = n;
  Next(a) = n;
}

// A GameHeap node of data size + 16 bytes, or 0.
uint32_t HeapNode(X86Context& ctx, uint32_t handler, uint32_t size) {
  const uint32_t n = guest::Call(ctx, sub_00079FF0, {kGameHeap, size + kNodeSize});
  if (n) {
    Handler(n) = handler;
    Pool(n) = 0;
  }
  return n;
}

}  // namespace

// (priority, handler, data size) → data, or 0: at the head of the priority.
GUEST_FUNCTION(0007BCE0) {
  const int32_t priority = static_cast<int32_t>(guest::Arg(ctx, 0));
  const uint32_t n = HeapNode(ctx, guest::Arg(ctx, 1), guest::Arg(ctx, 2));
  if (n) InsertAfter(Sentinel(priority), n);
  ctx.eax = n ? DataOf(n) : 0;
  guest::Return(ctx);
}

// (priority, handler, data size) → data, or 0: at the tail of the priority.
GUEST_FUNCTION(0007BD30) {
  const int32_t priority = static_cast<int32_t>(guest::Arg(ctx, 0));
  const uint32_t n = HeapNode(ctx, guest::Arg(ctx, 1), guest::Arg(ctx, 2));
  if (n) InsertAtTail(priority, n);
  ctx.eax = n ? DataOf(n) : 0;
  guest::Return(ctx);
}

// (count, data size) → a FreeListPool for tasks: the element holds the node
// and the data. The caller's size slot becomes the element size and the
// pool routine runs on the caller's arguments as they stand.
GUEST_FUNCTION(0007BD90) {
  guest::Write32(ctx.esp + 8, guest::Arg(ctx, 1) + kNodeSize);
  sub_0007A410(ctx, base);
}

// (priority, handler, pool) → data, or 0 when the pool is empty: at the tail.
GUEST_FUNCTION(0007BDA0) {
  const int32_t priority = static_cast<int32_t>(guest::Arg(ctx, 0));
  const uint32_t handler = guest::Arg(ctx, 1), pool = guest::Arg(ctx, 2);
  // A system that has been shut down leaves its pool word 0, and its users
  // may still ask it for a task: no pool gives no task, like an empty one.
  const uint32_t e = pool != 0 ? guest::Read32(pool) : 0;
  ctx.eax = 0;
  if (e) {
    guest::Write32(pool, guest::Read32(e));
    const uint32_t n = e + kPoolLinkSize;
    InsertAtTail(priority, n);
    Pool(n) = pool;
    Handler(n) = handler;
    ctx.eax = DataOf(n);
  }
  guest::Return(ctx);
}
