// FixedPool: a registered pool of equal elements with a free list, use counts
// and optional limits, grown from the pool region or from MemAlloc.
//
// Pool (44 bytes): +0 flags (bit 0: at most +20 elements in use; bit 1: stop
// growing once the region's budget runs low), +4 free-list head (a free
// element's first word links to the next), +8 in use, +12 free, +16 peak in
// use, +20 maximum in use, +24 budget threshold in bytes, +28 frozen capacity
// (-1 = not frozen), +32 stride, +36 alignment - 1, +40 next pool.
//
// Pool region (16 bytes at 0x14C154): +0 base (0 = grow through MemAlloc),
// +4 cursor, +8 size, +12 remaining budget in bytes.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"

namespace game::pools {

constexpr uint32_t kPoolList = 0x9A1EE8;  // u32: newest pool, linked through +40
constexpr uint32_t kRegion = 0x14C154;
constexpr uint32_t kPoolSize = 44;
constexpr uint32_t kLimitInUse = 1;
constexpr uint32_t kFreezeOnLowBudget = 2;
constexpr uint32_t kNotFrozen = 0xFFFFFFFF;

struct Pool {
  uint32_t at;
  guest::Ref<uint32_t> flags() const { return guest::At<uint32_t>(at); }
  guest::Ref<uint32_t> free_head() const { return guest::At<uint32_t>(at + 4); }
  guest::Ref<uint32_t> in_use() const { return guest::At<uint32_t>(at + 8); }
  guest::Ref<uint32_t> free() const { return guest::At<uint32_t>(at + 12); }
  guest::Ref<uint32_t> peak() const { return guest::At<uint32_t>(at + 16); }
  guest::Ref<uint32_t> maximum() const { return guest::At<uint32_t>(at + 20); }
  guest::Ref<uint32_t> threshold() const { return guest::At<uint32_t>(at + 24); }
  guest::Ref<uint32_t> frozen() const { return guest::At<uint32_t>(at + 28); }
  guest::Ref<uint32_t> stride() const { return guest::At<uint32_t>(at + 32); }
  guest::Ref<uint32_t> align_mask() const { return guest::At<uint32_t>(at + 36); }
  guest::Ref<uint32_t> next() const { return guest::At<uint32_t>(at + 40); }
};

struct Region {
  static guest::Ref<uint32_t> base() { return guest::At<uint32_t>(kRegion); }
  static guest::Ref<uint32_t> cursor() { return guest::At<uint32_t>(kRegion + 4); }
  static guest::Ref<uint32_t> size() { return guest::At<uint32_t>(kRegion + 8); }
  static guest::Ref<uint32_t> remaining() { return guest::At<uint32_t>(kRegion + 12); }
};

}  // namespace game::pools

GUEST_DECLARE(0001C520);  // PoolRegister(pool, element size, alignment)
GUEST_DECLARE(0001C250);  // PoolUnlink: edx pool (0 drops the list) -> eax pool
GUEST_DECLARE(0001C460);  // PoolAlloc(pool) -> element or 0
GUEST_DECLARE(0001C500);  // PoolFree(pool, element)
GUEST_DECLARE(0001C390);  // PoolGrow(pool, count) -> elements added
GUEST_DECLARE(0001C290);  // PoolRegionSet(size, base)
GUEST_DECLARE(0001C2B0);  // PoolRegionGet(size out or 0, base out or 0)
GUEST_DECLARE(0001C2E0);  // PoolCapacityBytes() over all pools
GUEST_DECLARE(0001C330);  // PoolUsedBytes()
GUEST_DECLARE(0001C360);  // PoolFreeBytes()
GUEST_DECLARE(0001C310);  // PoolRegionRemaining(): the budget when the region has a base
