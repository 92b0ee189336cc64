// Instance memory: constant-time per-size free lists; a miss carves from a
// larger free block or from one chunk of (table entries * 32) bytes.
#include "game/classes/instance_alloc.h"

#include "game/heap/engine_heap.h"
#include "runtime/cpu/guest_call.h"

using namespace game::classes;

namespace {

uint32_t Entry(uint32_t index) {
  return guest::Read32(guest::Read32(kSizeClassTable) + 4 * index);
}

void Push(SizeClass record, uint32_t block) {
  guest::Write32(block, record.free_head());
  record.free_head() = block;
  record.free() += 1;
}

uint32_t Pop(SizeClass record) {
  const uint32_t block = record.free_head();
  record.free_head() = guest::Read32(block);
  record.free() -= 1;
  return block;
}

// The smallest table that has an entry `index`.
uint32_t GrownCount(uint32_t count, uint32_t index) {
  uint32_t grown = count == 0 ? (index < 32 ? 32 : 64) : 2 * count;
  while (grown <= index) grown *= 2;
  return grown;
}

// Grows the table to hold `index`; false when MemAlloc has no room. The old
// table's memory becomes a free instance block of its own size.
bool GrowTable(X86Context& ctx, uint32_t index) {
  const uint32_t old_table = guest::Read32(kSizeClassTable);
  const uint32_t old_count = guest::Read32(kSizeClassCount);
  const uint32_t count = GrownCount(old_count, index);
  const uint32_t table = guest::Call(ctx, sub_0001A7F0, {count * 4});
  if (table == 0) return false;
  for (uint32_t i = 0; i < count; ++i)
    guest::Write32(table + 4 * i, i < old_count ? guest::Read32(old_table + 4 * i) : 0);
  guest::Write32(kSizeClassTable, table);
  guest::Write32(kSizeClassCount, count);
  if (old_count != 0) {
    guest::Call(ctx, sub_00012DA0, {old_table, old_count * 4});
    if (const uint32_t record = Entry(SizeClassIndex(old_count * 4)))
      SizeClass{record}.existing() += 1;
  }
  return true;
}

// A new record, chained after the nearest record below it or else before the
// nearest one above.
uint32_t CreateRecord(X86Context& ctx, uint32_t index) {
  const uint32_t at = guest::Call(ctx, sub_0001A7F0, {kSizeClassRecordSize});
  if (at == 0) return 0;
  guest::Fill(at, 0, kSizeClassRecordSize);
  SizeClass record{at};
  record.block_size() = 32 * (index + 1);
  guest::Write32(guest::Read32(kSizeClassTable) + 4 * index, at);
  const uint32_t count = guest::Read32(kSizeClassCount);
  uint32_t below = 0;
  for (uint32_t i = index; i-- > 0 && below == 0;) below = Entry(i);
  if (below != 0) {
    record.next() = SizeClass{below}.next();
    SizeClass{below}.next() = at;
  } else {
    for (uint32_t i = index + 1; i < count && record.next() == 0; ++i) record.next() = Entry(i);
  }
  return at;
}

uint32_t Alloc(X86Context& ctx, uint32_t size) {
  const uint32_t index = SizeClassIndex(size);
  const SizeClass r{guest::Call(ctx, sub_00012F20, {index})};
  if (r.at == 0) return 0;
  const uint32_t s = r.block_size();
  if (r.free_head() != 0) return Pop(r);

  // A larger free block: the caller gets its start, the rest goes to the
  // class of its size.
  uint32_t larger = r.next();
  while (larger != 0 && SizeClass{larger}.free_head() == 0) larger = SizeClass{larger}.next();
  if (larger != 0) {
    const SizeClass l{larger};
    const uint32_t rest_index = (l.block_size() - s) / 32 - 1;
    const SizeClass rest{guest::Call(ctx, sub_00012F20, {rest_index})};
    if (rest.at == 0) return 0;
    const uint32_t block = Pop(l);
    l.existing() -= 1;
    Push(rest, block + s);
    rest.existing() += 1;
    r.existing() += 1;
    return block;
  }

  // A new chunk of one table's worth of 32-byte units.
  const uint32_t count = guest::Read32(kSizeClassCount);
  SizeClass rest{0};
  if (count * 32 > s) {
    rest.at = guest::Call(ctx, sub_00012F20, {count - index - 2});
    if (rest.at == 0) return 0;
  }
  const uint32_t chunk = guest::Call(ctx, sub_0001A7F0, {count * 32});
  if (chunk == 0) return 0;
  if (rest.at != 0) {
    Push(rest, chunk + s);
    rest.existing() += 1;
  }
  r.existing() += 1;
  return chunk;
}

}  // namespace

GUEST_FUNCTION(00012F20) {
  const uint32_t index = guest::Arg(ctx, 0);
  ctx.eax = 0;
  if (index < guest::Read32(kSizeClassCount) || GrowTable(ctx, index)) {
    ctx.eax = Entry(index);
    if (ctx.eax == 0) ctx.eax = CreateRecord(ctx, index);
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(000130E0) {
  ctx.eax = Alloc(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// InstanceFree(block, size): onto its size class's free list. Without a
// record for the class (MemAlloc had no room) the block is left unused.
GUEST_FUNCTION(00012DA0) {
  const uint32_t block = guest::Arg(ctx, 0);
  const uint32_t size = guest::Arg(ctx, 1);
  if (block != 0) {
    const SizeClass record{guest::Call(ctx, sub_00012F20, {SizeClassIndex(size)})};
    if (record.at != 0) Push(record, block);
  }
  guest::Return(ctx);
}
