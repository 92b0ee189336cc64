// The instance allocator: per-size free lists in 32-byte size classes on top
// of MemAlloc. Blocks are never merged and never returned to MemAlloc.
//
// SizeClassRecord (20 bytes from MemAlloc): +0 block size 32 * (index + 1),
// +4 blocks of this size in existence (free or in use), +8 free blocks, +12
// free-list head (a free block's first word links to the next), +16 next
// existing record of a larger size class.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"

namespace game::classes {

constexpr uint32_t kSizeClassTable = 0x9A17C4;  // u32: array of record pointers
constexpr uint32_t kSizeClassCount = 0x9A17C8;  // u32: its entries (0 before first use)
constexpr uint32_t kSizeClassRecordSize = 20;

struct SizeClass {
  uint32_t at;
  guest::Ref<uint32_t> block_size() const { return guest::At<uint32_t>(at); }
  guest::Ref<uint32_t> existing() const { return guest::At<uint32_t>(at + 4); }
  guest::Ref<uint32_t> free() const { return guest::At<uint32_t>(at + 8); }
  guest::Ref<uint32_t> free_head() const { return guest::At<uint32_t>(at + 12); }
  guest::Ref<uint32_t> next() const { return guest::At<uint32_t>(at + 16); }
};

// 1..32 bytes -> 0, 33..64 -> 1, ...
inline uint32_t SizeClassIndex(uint32_t bytes) {
  return (bytes + 31) / 32 - 1;
}

}  // namespace game::classes

GUEST_DECLARE(000130E0);  // InstanceAlloc(size) -> block or 0
GUEST_DECLARE(00012DA0);  // InstanceFree(block or 0, size)
GUEST_DECLARE(00012F20);  // SizeClassGet(index) -> record or 0
