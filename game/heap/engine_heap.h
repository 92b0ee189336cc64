// EngineHeap: a table of arenas, each a first-fit heap over an address-ordered
// free list with 32-byte block headers and a separate list of used blocks
// (newest first). MemAlloc and MemFree serve the engine from its main arena.
//
// Arena record (12 bytes): +0 s32 size (-1 = record not in use), +4 free-list
// head (lowest free block), +8 used-list head.
// Block header (32 bytes before the caller's pointer): +0 previous block of
// its list (0 at the head), +4 next block (0 at the end), +8 size including
// the header, a multiple of 32 and at least 64.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"

namespace game::engine_heap {

constexpr uint32_t kTable = 0x9A40E0;      // u32: arena table, 0 before set-up
constexpr uint32_t kCount = 0x9A40E4;      // u32: records in the table
constexpr uint32_t kAreaStart = 0x9A40DC;  // u32: first 32-byte boundary after the table
constexpr uint32_t kAreaEnd = 0x9A40D8;    // u32: end of the arena area, rounded down to 32
constexpr uint32_t kCurrent = 0x14CBD0;    // u32: current-arena word
constexpr uint32_t kMainArena = 0x14BF8C;  // u32: the arena MemAlloc uses
constexpr uint32_t kRecordSize = 12;
constexpr uint32_t kHeaderSize = 32;
constexpr uint32_t kMinBlock = 64;

struct Arena {
  uint32_t at;
  static Arena Index(uint32_t index) { return {guest::Read32(kTable) + kRecordSize * index}; }
  guest::Ref<int32_t> size() const { return guest::At<int32_t>(at); }
  guest::Ref<uint32_t> free_head() const { return guest::At<uint32_t>(at + 4); }
  guest::Ref<uint32_t> used_head() const { return guest::At<uint32_t>(at + 8); }
};

struct Block {
  uint32_t at;
  guest::Ref<uint32_t> prev() const { return guest::At<uint32_t>(at); }
  guest::Ref<uint32_t> next() const { return guest::At<uint32_t>(at + 4); }
  guest::Ref<uint32_t> size() const { return guest::At<uint32_t>(at + 8); }
};

}  // namespace game::engine_heap

GUEST_DECLARE(00033C70);  // EngineHeapSetup(table, end of area, record count)
GUEST_DECLARE(00033CE0);  // EngineHeapCreateArena(start, end) -> index or -1
GUEST_DECLARE(00033B50);  // EngineHeapAlloc(arena, size) -> pointer or 0
GUEST_DECLARE(00033C00);  // EngineHeapFree(arena, pointer)
GUEST_DECLARE(00033AE0);  // EngineHeapInsertFree: eax block, edi free head -> eax new head
GUEST_DECLARE(00033D40);  // EngineHeapCheck(arena) -> free bytes; a fault is reported
GUEST_DECLARE(00033C60);  // EngineHeapSetCurrent(arena) -> previous current-arena word
GUEST_DECLARE(0001A7F0);  // MemAlloc(size) -> pointer or 0
GUEST_DECLARE(0001A7D0);  // MemFree(pointer)
