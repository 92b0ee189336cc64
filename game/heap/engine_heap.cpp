// EngineHeap set-up, allocation and freeing.
#include "game/heap/engine_heap.h"

#include "runtime/cpu/guest_call.h"

using namespace game::engine_heap;

namespace {

// Requests whose block size would not fit a signed 32-bit size.
constexpr uint32_t kLargestRequest = 0x7FFFFFC0;

uint32_t Alloc(uint32_t index, uint32_t size) {
  if (size > kLargestRequest) return 0;
  const int32_t need = static_cast<int32_t>((size + 63) & ~31u);
  Arena arena = Arena::Index(index);
  uint32_t at = arena.free_head();
  while (at != 0 && static_cast<int32_t>(Block{at}.size()) < need) at = Block{at}.next();
  if (at == 0) return 0;

  Block b{at};
  const uint32_t prev = b.prev(), next = b.next();
  const uint32_t rest = b.size() - need;
  // What takes the block's place in the free list: its neighbour, or a free
  // remainder when one is worth keeping.
  uint32_t replacement = next;
  if (static_cast<int32_t>(rest) >= static_cast<int32_t>(kMinBlock)) {
    Block remainder{at + need};
    remainder.prev() = prev;
    remainder.next() = next;
    remainder.size() = rest;
    b.size() = need;
    replacement = remainder.at;
    if (next != 0) Block{next}.prev() = replacement;
  } else if (next != 0) {
    Block{next}.prev() = prev;
  }
  if (prev != 0) {
    Block{prev}.next() = replacement;
  } else {
    arena.free_head() = replacement;
  }

  const uint32_t used = arena.used_head();
  b.prev() = 0;
  b.next() = used;
  if (used != 0) Block{used}.prev() = at;
  arena.used_head() = at;
  return at + kHeaderSize;
}

// Links a block into an address-ordered free list, merging it with the free
// blocks it touches; returns the list's head.
uint32_t InsertFree(uint32_t block, uint32_t head) {
  uint32_t prev = 0, next = head;
  while (next != 0 && next < block) {
    prev = next;
    next = Block{next}.next();
  }
  Block b{block};
  b.prev() = prev;
  b.next() = next;
  if (next != 0) Block{next}.prev() = block;
  if (prev != 0) Block{prev}.next() = block;
  if (next != 0 && block + b.size() == next) {
    Block n{next};
    b.size() += n.size();
    b.next() = n.next();
    if (n.next() != 0) Block{n.next()}.prev() = block;
  }
  if (prev != 0) {
    Block p{prev};
    if (prev + p.size() == block) {
      p.size() += b.size();
      p.next() = b.next();
      if (b.next() != 0) Block{b.next()}.prev() = prev;
    }
  }
  return prev == 0 ? block : head;
}

}  // namespace

// EngineHeapSetup(table, end, count): every record unused; the arena area
// starts after the table.
GUEST_FUNCTION(00033C70) {
  const uint32_t table = guest::Arg(ctx, 0);
  const uint32_t end = guest::Arg(ctx, 1);
  const uint32_t count = guest::Arg(ctx, 2);
  guest::Write32(kTable, table);
  guest::Write32(kCount, count);
  for (uint32_t i = 0; i < count; ++i) {
    Arena a{table + kRecordSize * i};
    a.size() = -1;
    a.free_head() = 0;
    a.used_head() = 0;
  }
  guest::Write32(kAreaStart, (table + kRecordSize * count + 31) & ~31u);
  guest::Write32(kAreaEnd, end & ~31u);
  guest::Write32(kCurrent, 0xFFFFFFFF);
  guest::Return(ctx);
}

// EngineHeapCreateArena(start, end): the first unused record gets one free
// block over the 32-byte aligned range.
GUEST_FUNCTION(00033CE0) {
  const uint32_t start = (guest::Arg(ctx, 0) + 31) & ~31u;
  const uint32_t end = guest::Arg(ctx, 1) & ~31u;
  const uint32_t count = guest::Read32(kCount);
  ctx.eax = 0xFFFFFFFF;
  for (uint32_t i = 0; i < count; ++i) {
    Arena a = Arena::Index(i);
    if (a.size() >= 0) continue;
    Block b{start};
    b.prev() = 0;
    b.next() = 0;
    b.size() = end - start;
    a.size() = static_cast<int32_t>(end - start);
    a.free_head() = start;
    a.used_head() = 0;
    ctx.eax = i;
    break;
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00033B50) {
  ctx.eax = Alloc(guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}

// EngineHeapFree(arena, pointer): off the used list, into the free list.
GUEST_FUNCTION(00033C00) {
  Arena arena = Arena::Index(guest::Arg(ctx, 0));
  Block b{guest::Arg(ctx, 1) - kHeaderSize};
  const uint32_t prev = b.prev(), next = b.next();
  if (next != 0) Block{next}.prev() = prev;
  if (prev != 0) {
    Block{prev}.next() = next;
  } else {
    arena.used_head() = next;
  }
  const uint32_t saved_edi = ctx.edi;
  arena.free_head() = guest::Call(ctx, sub_00033AE0, {}, {.eax = b.at, .edi = arena.free_head()});
  ctx.edi = saved_edi;
  guest::Return(ctx);
}

GUEST_FUNCTION(00033AE0) {
  ctx.eax = InsertFree(ctx.eax, ctx.edi);
  guest::Return(ctx);
}

GUEST_FUNCTION(00033C60) {
  ctx.eax = guest::Read32(kCurrent);
  guest::Write32(kCurrent, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// MemAlloc(size): the main arena; sizes of 0 or below (signed) get nothing.
GUEST_FUNCTION(0001A7F0) {
  const uint32_t size = guest::Arg(ctx, 0);
  ctx.eax = 0;
  if (static_cast<int32_t>(size) > 0)
    ctx.eax = guest::Call(ctx, sub_00033B50, {guest::Read32(kMainArena), size});
  guest::Return(ctx);
}

GUEST_FUNCTION(0001A7D0) {
  guest::Call(ctx, sub_00033C00, {guest::Read32(kMainArena), guest::Arg(ctx, 0)});
  guest::Return(ctx);
}
