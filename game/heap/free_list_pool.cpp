#include "game/heap/free_list_pool.h"

#include "game/heap/game_heap.h"
#include "runtime/cpu/guest_call.h"

using namespace game::heap;

// FreeListPoolInit(memory, count, size): every element free, linked in
// address order. A pool of no elements has an empty free list.
GUEST_FUNCTION(0007A260) {
  const uint32_t memory = guest::Arg(ctx, 0);
  const uint32_t count = guest::Arg(ctx, 1);
  const uint32_t stride = PoolStride(guest::Arg(ctx, 2));
  const uint32_t first = memory + kPoolHeaderSize;
  guest::Write32(memory, count == 0 ? 0 : first);
  guest::Write32(memory + 4, first);
  guest::Write32(memory + 8, count);
  guest::Write32(memory + 12, stride);
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t element = first + k * (stride + 4);
    guest::Write32(element, k + 1 < count ? element + stride + 4 : 0);
  }
  guest::Return(ctx);
}

// FreeListPoolCreate(count, size): the pool lives in one GameHeap block and
// is given back by freeing it. Without room the result is 0.
GUEST_FUNCTION(0007A410) {
  const uint32_t count = guest::Arg(ctx, 0);
  const uint32_t size = guest::Arg(ctx, 1);
  const uint32_t bytes = count * (PoolStride(size) + 4) + kPoolHeaderSize;
  const uint32_t pool = guest::Call(ctx, sub_00079FF0, {kGameHeap, bytes});
  if (pool != 0) guest::Call(ctx, sub_0007A260, {pool, count, size});
  ctx.eax = pool;
  guest::Return(ctx);
}
