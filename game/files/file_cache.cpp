/*
 * Keeps copies of files in one memory area and answers size and read requests from them. The pool,
 * the record list, the count and the fill cursor are shared state in guest memory, set up by
 * sub_000787B0 before anything else may run. Adding copies data to the cursor and links a record;
 * releasing frees only the record, and sub_00078680 later closes the gaps. Reads begin with a
 * lookup by name, which leaves in the record whether the file itself or a bank member was found,
 * and the readers act on that at once.
 */
#include "game/files/file_cache.h"

#include <algorithm>

#include "game/files/files.h"
#include "game/files/node_list.h"
#include "game/heap/engine_heap.h"
#include "game/heap/free_list_pool.h"
#include "game/heap/game_heap.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_range.h"
#include "runtime/kernel/guest_strings.h"

using namespace game::files;
using namespace game::files::cache;
namespace list = game::files::node_list;

namespace {

constexpr uint32_t kEntryNameBytes = 20;

uint32_t Base() {
  return guest::Read32(kAreaBase);
}

template <class Visit>
void ForEachRecord(Visit visit) {
  // Without a pool there are no records, so the list is not touched. A visitor returns true to go
  // on and false to stop.
  if (guest::Read32(kPool) != 0) list::ForEach(kMarker, visit);
}

// The member of the cached bank `record` that `name` names, or 0. The bank
// image lies in the area at the record's offset; its table and members must
// lie inside the record's length.
// A cached bank that breaks the format stops the game, naming it (`own`).
uint32_t FindMember(uint32_t record, const std::string& own, const std::string& name) {
  // The offset is relative to the area, so it outlives a move of the area's data once compaction
  // updates it. The image and entry addresses stored below are absolute and hold only until the
  // next move; a lookup that finds a member writes them anew.
  const uint32_t image = Base() + guest::Read32(record + kOffset);
  const uint32_t length = guest::Read32(record + kLength);
  if (length < bank::kHeaderSize) DamagedBank(own, kShorterThanHeader);
  const uint32_t count = guest::Read32(image + bank::kCount);
  const uint32_t table = guest::Read32(image + bank::kTable);
  // Count and table come from the image itself, so they are checked before the loop uses them to
  // form addresses.
  if (!TableFits(count, table, length, "cached bank")) DamagedBank(own, kTablePastBytes);
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t entry = image + table + k * bank::kEntrySize;
    if (CompareMemberName(kernel::ReadCString(entry, kEntryNameBytes), name) != 0) continue;
    // Only the entry whose name matches is checked, and before any of its values reach the record.
    if (!MemberFits(guest::Read32(entry + bank::kEntryData),
                    guest::Read32(entry + bank::kEntryStored), length, "cached bank"))
      DamagedBank(own, kMemberPastBank);
    guest::Write32(record + kEntry, entry);
    guest::Write32(record + kFound, guest::Read32(entry + bank::kEntrySizeWord));
    guest::Write32(image + bank::kFlags, guest::Read32(image + bank::kFlags) | bank::kRelative);
    guest::Write32(record + kImage, image);
    // A matching entry whose data word is 0 does not end the search; later entries, and then later
    // records, still get their turn.
    if (guest::Read32(entry + bank::kEntryData) != 0) return entry;
  }
  return 0;
}

uint32_t Find(const std::string& name) {
  // A file is matched by its last 15 characters, so a 20-character name loses its first 5 and two
  // paths with the same tail share one record. Bank members are compared with the full name
  // instead.
  const std::string tail = LastChars(name, kNameChars);
  uint32_t found = 0;
  ForEachRecord([&](uint32_t record) {
    const std::string own = kernel::ReadCString(record + kName, kNameChars + 1);
    if (own == tail) {
      // A zero entry tells the readers to take the file itself and not a member left from an
      // earlier lookup.
      guest::Write32(record + kEntry, 0);
      found = record;
    } else if (HasBankExtension(own) && FindMember(record, own, name) != 0) {
      found = record;
    }
    // The first match in list order wins, be it a file or a bank holding the member.
    return found == 0;
  });
  return found;
}

void Release(uint32_t record) {
  guest::Write16(kCount, guest::Read16(kCount) - 1);
  guest::Write32(record + kFlags, 0);
  guest::Write8(record + kName, 0);
  guest::Write32(record + kOffset, 0);
  // The area bytes and the fill cursor stay as they are, so the space comes back only through
  // compaction.
  list::Unlink(record + kNode);
  const uint32_t pool = guest::Read32(kPool);
  // The pool's link word sits 4 bytes before the record. The element becomes the head of the free
  // list, so the next record created reuses it.
  const uint32_t element = record - 4;
  guest::Write32(element, guest::Read32(pool));
  guest::Write32(pool, element);
}

}  // namespace

GUEST_FUNCTION(000787B0) {
  const int32_t records = static_cast<int32_t>(guest::Arg(ctx, 0));
  guest::Write32(kAreaBase, kArea);
  guest::Write32(kAreaSize, kAreaBytes);
  guest::Write16(kCount, 0);
  guest::Write32(kCursor, 0);
  guest::Write32(kLoadOption, 0);
  uint32_t pool = 0;
  if (records > 0)
    pool = guest::Call(ctx, sub_0007A410, {static_cast<uint32_t>(records), kRecordSize});
  // With no records asked for, or no pool obtained, both capacity and pool are 0: adding is
  // refused and lookups find nothing.
  guest::Write16(kCapacity, pool ? static_cast<uint16_t>(records) : 0);
  guest::Write32(kPool, pool);
  list::Init(kMarker);
  guest::Return(ctx);
}

GUEST_FUNCTION(00078820) {
  const uint32_t offset = guest::Arg(ctx, 0);
  const uint32_t name = guest::Arg(ctx, 1);
  // The caller must have made sure that the pool exists, as sub_00078910 does, and must fill in
  // the flags, length and lookup fields, which still hold old values here.
  const uint32_t pool = guest::Read32(kPool);
  const uint32_t element = guest::Read32(pool);
  if (element == 0) Violation(ctx, "files: the file cache has no free record");
  guest::Write32(pool, guest::Read32(element));
  const uint32_t record = element + 4;
  guest::Write16(kCount, guest::Read16(kCount) + 1);
  list::LinkAtTail(kMarker, record + kNode, record);
  // Fifteen characters and the terminator exactly fill the 16-byte name field.
  WriteName(record + kName, LastChars(ReadName(name), kNameChars));
  guest::Write32(record + kOffset, offset);
  ctx.eax = record;
  guest::Return(ctx);
}

GUEST_FUNCTION(00078910) {
  const uint32_t name = guest::Arg(ctx, 0);
  const uint32_t data = guest::Arg(ctx, 1);
  const uint32_t size = guest::Arg(ctx, 2);
  const uint32_t flags = guest::Arg(ctx, 3);
  ctx.eax = guest::Call(ctx, sub_00078360, {name});
  // A name already cached gives its present record; the new data and flags are ignored.
  if (ctx.eax != 0) return guest::Return(ctx);
  // Rounds up to a multiple of 32: 100 becomes 128, and 128 stays 128. The 64-bit sum keeps a size
  // near 4 GiB from wrapping to a small length that would pass the space test.
  const uint64_t length = (uint64_t{size} + 31) & ~uint64_t{31};
  const uint32_t cursor = guest::Read32(kCursor);
  // Both limits are strict. With a capacity of 10, a ninth record is accepted and a tenth refused,
  // and the data must end below the area's last byte. eax is still 0 from the lookup, which is the
  // answer for a refusal.
  if (guest::Read32(kPool) == 0 ||
      static_cast<int16_t>(guest::Read16(kCount)) + 1 >=
          static_cast<int16_t>(guest::Read16(kCapacity)) ||
      cursor + length >= guest::Read32(kAreaSize))
    return guest::Return(ctx);
  const uint32_t bytes = static_cast<uint32_t>(length);
  // The copy takes the rounded length, so the source must be readable for up to 31 bytes past the
  // given size.
  if (!guest::CheckRange(data, bytes, "file cache source")) return guest::Return(ctx);
  guest::WriteBytes(Base() + cursor, guest::Host(data), bytes);
  const uint32_t record = guest::Call(ctx, sub_00078820, {cursor, name});
  guest::Write32(kCursor, cursor + bytes);
  // A high-water mark: compaction lowers the cursor but not this.
  guest::Write32(kHighest, std::max(guest::Read32(kHighest), cursor + bytes));
  guest::Write32(record + kFlags, flags);
  guest::Write32(record + kLength, bytes);
  guest::Write32(record + kFound, bytes);
  guest::Write32(record + kZero, 0);
  guest::Write32(record + kImage, 0);
  guest::Write32(record + kEntry, 0);
  ctx.eax = record;
  guest::Return(ctx);
}

GUEST_FUNCTION(000789C0) {
  const uint32_t name = guest::Arg(ctx, 0);
  const uint32_t flags = guest::Arg(ctx, 1);
  ctx.eax = guest::Call(ctx, sub_00078360, {name});
  if (ctx.eax == 0) {
    const uint32_t block = guest::Call(ctx, sub_00077720, {name});
    if (block != 0) {
      const uint32_t usable = guest::Call(ctx, sub_0007A250, {block});
      const uint32_t record = guest::Call(ctx, sub_00078910, {name, block, usable, flags});
      // The cache holds its own copy by now, so the loaded block is freed whether or not the add
      // succeeded. The record waits in a local because this call may change eax.
      guest::Call(ctx, sub_00079FA0, {game::heap::kGameHeap, block});
      ctx.eax = record;
    }
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00078360) {
  ctx.eax = Find(ReadName(guest::Arg(ctx, 0)));
  guest::Return(ctx);
}

GUEST_FUNCTION(000784F0) {
  ctx.eax = guest::Call(ctx, sub_00078360, {guest::Arg(ctx, 0)}) == 0 ? 1 : 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(00078510) {
  const uint32_t record = guest::Call(ctx, sub_00078360, {guest::Arg(ctx, 0)});
  // For a bank member this is the size word the lookup has just copied from its entry.
  ctx.eax = record ? guest::Read32(record + kFound) : 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(00078530) {
  const uint32_t name = guest::Arg(ctx, 0);
  const uint32_t dest = guest::Arg(ctx, 1);
  const uint32_t record = guest::Call(ctx, sub_00078360, {name});
  ctx.eax = 0;
  // A nonzero entry means a bank member, which sub_00078210 unpacks to dest. No buffer size is
  // passed, so dest must have room for the whole result.
  if (record != 0 && guest::Read32(record + kEntry) != 0) {
    ctx.eax = guest::Call(ctx, sub_00078210,
                          {guest::Read32(record + kImage), guest::Read32(record + kEntry), dest});
  } else if (record != 0) {
    const uint32_t found = guest::Read32(record + kFound);
    guest::WriteBytes(dest, guest::Host(Base() + guest::Read32(record + kOffset)), found);
    ctx.eax = found;
  }
  guest::Return(ctx);
}

// A part read of a cached file copies what the file holds from offset on, at
// most size bytes; of a member of a cached bank, the same part of the
// unpacked member.
GUEST_FUNCTION(00078590) {
  const uint32_t name = guest::Arg(ctx, 0);
  const uint32_t dest = guest::Arg(ctx, 1);
  const uint32_t offset = guest::Arg(ctx, 2);
  const uint32_t size = guest::Arg(ctx, 3);
  const uint32_t record = guest::Call(ctx, sub_00078360, {name});
  ctx.eax = 0;
  if (record == 0) return guest::Return(ctx);
  const auto part = [&](uint32_t source, uint32_t available) {
    // With 100 bytes available, offset 90 and size 32 copy 10 bytes. An offset of 100 or more
    // copies none, and the test keeps the subtraction from wrapping.
    const uint32_t copied = offset < available ? std::min(size, available - offset) : 0;
    guest::WriteBytes(dest, guest::Host(source + offset), copied);
    return copied;
  };
  if (guest::Read32(record + kEntry) == 0) {
    ctx.eax = part(Base() + guest::Read32(record + kOffset), guest::Read32(record + kLength));
    return guest::Return(ctx);
  }
  const uint32_t member = guest::Read32(record + kFound);
  uint32_t copied = 0;
  {
    // Leaves 32 to 63 bytes beyond the member's size: 100 gives 160, and 32 gives 64.
    ScratchBlock scratch(ctx, (member + 63) & ~31u, false);
    const uint32_t got =
        guest::Call(ctx, sub_00078210,
                    {guest::Read32(record + kImage), guest::Read32(record + kEntry), scratch.at()});
    copied = part(scratch.at(), got);
  }
  // Set only after the scratch block is gone, since its destructor makes a guest call that may
  // change eax.
  ctx.eax = copied;
  guest::Return(ctx);
}

GUEST_FUNCTION(000788A0) {
  const uint32_t group = guest::Arg(ctx, 0);
  const uint32_t keep = guest::Arg(ctx, 1);
  uint32_t released = 0;
  if (guest::Read16(kCount) != 0) {
    ForEachRecord([&](uint32_t record) {
      const uint32_t flags = guest::Read32(record + kFlags);
      // Group 0 selects every record, and a keep bit outweighs a group match: flags 6 with group 2
      // and keep 4 stay cached.
      if ((group == 0 || (flags & group) != 0) && (flags & keep) == 0) {
        Release(record);
        ++released;
      }
      return true;
    });
  }
  ctx.eax = released;
  guest::Return(ctx);
}

// Moves the data down in offset order through a bounce block, so that a move
// whose old and new places overlap is safe.
GUEST_FUNCTION(00078680) {
  uint32_t cursor = 0;
  guest::Write32(kCursor, 0);
  for (;;) {
    uint32_t chosen = 0;
    ForEachRecord([&](uint32_t record) {
      const uint32_t offset = guest::Read32(record + kOffset);
      // Picks the lowest offset not yet handled. Marking the chosen record takes it out of the
      // next pass, which is what ends the outer loop.
      if ((guest::Read32(record + kFlags) & kMoved) == 0 && offset < guest::Read32(kAreaSize) &&
          (chosen == 0 || offset < guest::Read32(chosen + kOffset)))
        chosen = record;
      return true;
    });
    if (chosen == 0) break;
    guest::Write32(chosen + kFlags, guest::Read32(chosen + kFlags) | kMoved);
    const uint32_t offset = guest::Read32(chosen + kOffset);
    const uint32_t length = guest::Read32(chosen + kLength);
    // With files at 0 (64 bytes) and 96 (32 bytes), the first stays, the second moves to 64 and
    // the cursor ends at 96, where the next add goes.
    if (offset != cursor) {
      const uint32_t bounce = guest::Call(ctx, sub_00079FF0, {game::heap::kGameHeap, length});
      if (bounce == 0) Violation(ctx, "files: no bounce block to compact the file cache");
      guest::WriteBytes(bounce, guest::Host(Base() + offset), length);
      guest::Write32(chosen + kOffset, cursor);
      guest::WriteBytes(Base() + cursor, guest::Host(bounce), length);
      guest::Call(ctx, sub_00079FA0, {game::heap::kGameHeap, bounce});
    }
    cursor += length;
    guest::Write32(kCursor, cursor);
  }
  // Clears the marks for the next compaction. Callers must not use this bit in their own flags, or
  // the record would be passed over and its space reused.
  ForEachRecord([](uint32_t record) {
    guest::Write32(record + kFlags, guest::Read32(record + kFlags) & ~kMoved);
    return true;
  });
  guest::Return(ctx);
}

GUEST_FUNCTION(00078790) {
  ctx.eax = guest::Arg(ctx, 0) == 0 ? 0 : kMarker;
  guest::Return(ctx);
}
