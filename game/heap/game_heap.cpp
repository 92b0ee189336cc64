// GameHeap set-up, allocation and freeing.
#include "game/heap/game_heap.h"

#include <algorithm>
#include <vector>

#include "game/heap/game_memory_block.h"
#include "runtime/cpu/guest_call.h"

using namespace game::heap;

namespace {

// Takes the first fitting free block from the rover on, splitting off a free
// remainder when the surplus is worth a block of its own.
uint32_t Alloc(uint32_t heap, uint32_t size) {
  if (size > kLargestRequest) return 0;
  const uint32_t c = RoundUp32(size);
  const uint32_t rover = Rover(heap);
  uint32_t at = rover;
  do {
    Block b{at};
    if (b.used() == 0 && b.size() - kHeaderSize >= c) {
      const uint32_t remaining = b.size() - kHeaderSize - c;
      if (remaining >= kMinSplit) {
        Block rest{b.data() + c};
        rest.next() = b.next();
        rest.prev() = b.at;
        rest.size() = remaining;
        rest.used() = 0;
        Block{b.next()}.prev() = rest.at;
        b.size() = c + kHeaderSize;
        b.next() = rest.at;
      }
      b.used() = 1;
      Rover(heap) = b.next();
      return b.data();
    }
    at = b.next();
  } while (at != rover);
  return 0;
}

// Long-lived blocks come from the high end of the largest free block, away
// from the per-mode data that next-fit keeps at the low end.
uint32_t AllocTop(uint32_t heap, uint32_t size) {
  if (size > kLargestRequest) return 0;
  const uint32_t sentinel = Sentinel(heap);
  uint32_t best = 0, best_size = 0;
  for (uint32_t at = Block{sentinel}.next(); at != sentinel && at != 0; at = Block{at}.next()) {
    Block b{at};
    if (b.used() == 0 && (best == 0 || b.size() > best_size)) {
      best = at;
      best_size = b.size();
    }
  }
  const uint32_t c = RoundUp32(size);
  if (best == 0 || uint64_t{best_size} < uint64_t{c} + 64) return 0;
  Block b{best};
  Block top{best + best_size - c - kHeaderSize};
  top.next() = b.next();
  top.prev() = b.at;
  top.size() = c + kHeaderSize;
  top.used() = 1;
  Block{b.next()}.prev() = top.at;
  b.next() = top.at;
  b.size() = best_size - c - kHeaderSize;
  return top.data();
}

// Frees and merges with free neighbours on either side; the rover ends on the
// block that now holds the freed bytes.
void Free(uint32_t heap, uint32_t pointer) {
  Block current{pointer - kHeaderSize};
  current.used() = 0;
  Rover(heap) = current.at;
  Block prev{current.prev()};
  if (prev.used() == 0) {
    prev.next() = current.next();
    prev.size() += current.size();
    Block{current.next()}.prev() = prev.at;
    Rover(heap) = prev.at;
    current = prev;
  }
  Block next{current.next()};
  if (next.used() == 0) {
    current.next() = next.next();
    current.size() += next.size();
    Block{next.next()}.prev() = current.at;
  }
}

}  // namespace

// GameHeapSetup(size): the heap takes the first bytes of the game memory block.
GUEST_FUNCTION(00079530) {
  const uint32_t size = guest::Arg(ctx, 0);
  const uint32_t memory = guest::Call(ctx, sub_00034060, {size, 4});
  guest::Write32(kGameHeapMemory, memory);
  guest::Call(ctx, sub_00079F50, {kGameHeap, memory, size});
  ctx.eax = guest::Read32(game::memory_block::kEnd);
  guest::Return(ctx);
}

// GameHeapInit(heap, memory, size): one free block behind the sentinel.
GUEST_FUNCTION(00079F50) {
  const uint32_t heap = guest::Arg(ctx, 0);
  const uint32_t memory = guest::Arg(ctx, 1);
  const uint32_t size = guest::Arg(ctx, 2);
  guest::Fill(memory, 0, size);
  Block sentinel{Sentinel(heap)};
  sentinel.next() = memory;
  sentinel.prev() = memory;
  sentinel.size() = 0;
  sentinel.used() = 1;
  Block first{memory};
  first.next() = sentinel.at;
  first.prev() = sentinel.at;
  first.size() = size;
  first.used() = 0;
  Total(heap) = size;
  Rover(heap) = memory;
  guest::Return(ctx);
}

GUEST_FUNCTION(00079FF0) {
  ctx.eax = Alloc(guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}

GUEST_FUNCTION(0007A060) {
  ctx.eax = AllocTop(guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}

GUEST_FUNCTION(00079FA0) {
  Free(guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}

// GameHeapRealloc(heap, pointer, size): free, then allocate again. The new
// block may begin below the old one (a free block before it absorbed it), so
// the old bytes are taken aside before the new block's headers are written.
// When the allocation fails the old block stays freed.
GUEST_FUNCTION(0007A0E0) {
  const uint32_t heap = guest::Arg(ctx, 0);
  const uint32_t pointer = guest::Arg(ctx, 1);
  const uint32_t size = guest::Arg(ctx, 2);
  if (size > kLargestRequest) {
    if (pointer != 0) guest::Call(ctx, sub_00079FA0, {heap, pointer});
    ctx.eax = 0;
    guest::Return(ctx);
    return;
  }
  const uint32_t rounded = RoundUp32(size);
  if (pointer == 0) {
    ctx.eax = guest::Call(ctx, sub_00079FF0, {heap, rounded});
    guest::Return(ctx);
    return;
  }
  const uint32_t old_usable = Block{pointer - kHeaderSize}.size() - kHeaderSize;
  std::vector<uint8_t> contents(std::min(old_usable, rounded));
  guest::ReadBytes(pointer, contents.data(), contents.size());
  guest::Call(ctx, sub_00079FA0, {heap, pointer});
  const uint32_t moved = guest::Call(ctx, sub_00079FF0, {heap, rounded});
  if (moved != 0 && moved != pointer) guest::WriteBytes(moved, contents.data(), contents.size());
  ctx.eax = moved;
  guest::Return(ctx);
}
