// GameHeap: the game's main heap, a next-fit heap over one circular,
// address-ordered list of blocks with 32-byte headers, plus a second path that
// carves long-lived blocks from the high end of the largest free block.
//
// Heap object (24 bytes): +0 rover (header where the next search starts), +4
// the sentinel header's next (lowest block), +8 its prev (highest block), +12
// its size (0), +16 its used word (1), +20 the managed size. Only the
// sentinel's first four words exist: the object ends at +24.
//
// Block header (32 bytes before the caller's pointer): +0 next, +4 prev, +8
// size including the header, +12 used word (0 free, 1 used, anything else is
// corruption), +16..+31 unused.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"

namespace game::heap {

constexpr uint32_t kGameHeap = 0x9C1240;        // the game's heap object
constexpr uint32_t kGameHeapMemory = 0x9A60E4;  // u32: where its memory starts
constexpr uint32_t kHeaderSize = 32;
// A free block keeps its surplus when the surplus is smaller than this.
constexpr uint32_t kMinSplit = 96;
// Requests above this would wrap when rounded up to 32 bytes.
constexpr uint32_t kLargestRequest = 0xFFFFFFE0;

// The rover and the sentinel header of a heap object.
inline guest::Ref<uint32_t> Rover(uint32_t heap) {
  return guest::At<uint32_t>(heap);
}
inline uint32_t Sentinel(uint32_t heap) {
  return heap + 4;
}
inline guest::Ref<uint32_t> Total(uint32_t heap) {
  return guest::At<uint32_t>(heap + 20);
}

struct Block {
  uint32_t at;  // header address
  guest::Ref<uint32_t> next() const { return guest::At<uint32_t>(at); }
  guest::Ref<uint32_t> prev() const { return guest::At<uint32_t>(at + 4); }
  guest::Ref<uint32_t> size() const { return guest::At<uint32_t>(at + 8); }
  guest::Ref<uint32_t> used() const { return guest::At<uint32_t>(at + 12); }
  uint32_t data() const { return at + kHeaderSize; }
};

inline uint32_t RoundUp32(uint32_t size) {
  return (size + 31) & ~31u;
}

}  // namespace game::heap

GUEST_DECLARE(00079530);  // GameHeapSetup(size) -> end of the game memory block
GUEST_DECLARE(00079F50);  // GameHeapInit(heap, memory, size)
GUEST_DECLARE(00079FF0);  // GameHeapAlloc(heap, size) -> pointer or 0
GUEST_DECLARE(0007A060);  // GameHeapAllocTop(heap, size) -> pointer or 0
GUEST_DECLARE(00079FA0);  // GameHeapFree(heap, pointer)
GUEST_DECLARE(0007A0E0);  // GameHeapRealloc(heap, pointer or 0, size) -> pointer or 0
GUEST_DECLARE(0007A140);  // GameHeapLargestFree(heap) -> largest request sure to fit
GUEST_DECLARE(0007A170);  // GameHeapCheck(heap) -> as GameHeapLargestFree
GUEST_DECLARE(0007A1D0);  // GameHeapCountFree(heap)
GUEST_DECLARE(0007A200);  // GameHeapCountUsed(heap), the sentinel included
GUEST_DECLARE(0007A250);  // GameHeapBlockSize(pointer) -> usable bytes, 0 for 0
GUEST_DECLARE(0007A230);  // (pointer, value): a diagnostic hand-off with no effect
GUEST_DECLARE(0007A2B0);  // GameHeapDrawMap(heap, x, y)
