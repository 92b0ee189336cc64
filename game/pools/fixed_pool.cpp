// FixedPool registration, allocation and growth.
#include "game/pools/fixed_pool.h"

#include "game/heap/engine_heap.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/guest_call.h"

using namespace game::pools;

namespace {

// Bit 1: a pool stops growing while the region's budget is at or below its
// threshold, keeping the capacity it had when the budget ran low.
bool FrozenOut(Pool pool) {
  const bool has_base = Region::base() != 0;
  const bool low = pool.threshold() >= Region::remaining();
  if (pool.frozen() == kNotFrozen && (!has_base || low)) {
    pool.frozen() = pool.in_use() + pool.free();
  } else if (pool.frozen() != kNotFrozen && has_base && !low) {
    pool.frozen() = kNotFrozen;
  }
  return pool.in_use() >= pool.frozen();
}

void Finish(X86Context& ctx, uint32_t result) {
  ctx.eax = result;
  guest::Return(ctx);
}

}  // namespace

// PoolRegister(pool, size, alignment): a clean pool at the head of the list,
// never listed twice.
GUEST_FUNCTION(0001C520) {
  Pool pool{guest::Arg(ctx, 0)};
  const uint32_t size = guest::Arg(ctx, 1);
  const uint32_t alignment = guest::Arg(ctx, 2);
  guest::Call(ctx, sub_0001C250, {}, {.edx = pool.at});
  guest::Fill(pool.at, 0, kPoolSize);
  pool.maximum() = 0xFFFFFFFF;
  pool.frozen() = kNotFrozen;
  pool.align_mask() = alignment - 1;
  pool.stride() = (size + alignment - 1) & (0u - alignment);
  pool.threshold() = 0;
  pool.next() = guest::Read32(kPoolList);
  guest::Write32(kPoolList, pool.at);
  guest::Return(ctx);
}

// PoolUnlink (edx = pool): removes every occurrence; pool 0 drops the list.
GUEST_FUNCTION(0001C250) {
  const uint32_t pool = ctx.edx;
  if (pool == 0) {
    guest::Write32(kPoolList, 0);
  } else {
    uint32_t link = kPoolList;
    for (uint32_t at = guest::Read32(link); at != 0; at = guest::Read32(link)) {
      if (at == pool) {
        guest::Write32(link, Pool{pool}.next());
      } else {
        link = Pool{at}.next().address();
      }
    }
  }
  Finish(ctx, pool);
}

GUEST_FUNCTION(0001C460) {
  Pool pool{guest::Arg(ctx, 0)};
  if ((pool.flags() & kLimitInUse) && pool.in_use() >= pool.maximum()) return Finish(ctx, 0);
  if ((pool.flags() & kFreezeOnLowBudget) && FrozenOut(pool)) return Finish(ctx, 0);
  if (pool.free_head() == 0) guest::Call(ctx, sub_0001C390, {pool.at, 1});
  const uint32_t element = pool.free_head();
  if (element == 0) return Finish(ctx, 0);
  pool.free_head() = guest::Read32(element);
  pool.in_use() += 1;
  pool.free() -= 1;
  if (pool.in_use() > pool.peak()) pool.peak() = pool.in_use();
  Finish(ctx, element);
}

GUEST_FUNCTION(0001C500) {
  Pool pool{guest::Arg(ctx, 0)};
  const uint32_t element = guest::Arg(ctx, 1);
  guest::Write32(element, pool.free_head());
  pool.free_head() = element;
  pool.free() += 1;
  pool.in_use() -= 1;
  guest::Return(ctx);
}

// PoolGrow(pool, count): from the region while it has a base (as many whole
// elements as still fit), else one MemAlloc for the whole batch.
GUEST_FUNCTION(0001C390) {
  Pool pool{guest::Arg(ctx, 0)};
  uint32_t count = guest::Arg(ctx, 1);
  const uint32_t stride = pool.stride();
  if (stride == 0) x86_trap(ctx, guest::Read32(ctx.esp), "divide error");
  uint32_t bytes = count * stride;
  uint32_t memory = 0;
  if (const uint32_t region_base = Region::base()) {
    const uint32_t end = region_base + Region::size();
    const uint32_t mask = pool.align_mask();
    const uint32_t cursor = (Region::cursor() + mask) & ~mask;
    if (end < cursor) return Finish(ctx, 0);
    const uint32_t available = end - cursor;
    if (available < bytes) {
      bytes = available - available % stride;
      count = bytes / stride;
    }
    if (count == 0) return Finish(ctx, 0);
    Region::cursor() = cursor + bytes;
    Region::remaining() = available - bytes;
    memory = cursor;
  } else {
    memory = guest::Call(ctx, sub_0001A7F0, {bytes});
    if (memory == 0) return Finish(ctx, 0);
    Region::remaining() -= bytes;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t element = memory + i * stride;
    guest::Write32(element, i + 1 < count ? element + stride : pool.free_head());
  }
  pool.free_head() = memory;
  pool.free() += count;
  Finish(ctx, count);
}
