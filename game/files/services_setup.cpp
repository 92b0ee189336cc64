// Set-up of the file services and their small accessors.
#include "game/files/file_cache.h"
#include "game/files/files.h"
#include "game/heap/engine_heap.h"
#include "game/heap/game_heap.h"
#include "runtime/cpu/guest_call.h"

using namespace game::files;

// Stores the mode, then brings up the directory and the handle table with sizes of 0, so both
// start empty and nothing is allocated for them here. Modes 0, 2 and below 0 skip the diagnostic.
GUEST_FUNCTION(00076FC0) {
  const int16_t mode = static_cast<int16_t>(guest::Arg(ctx, 0));
  guest::Write16(kSourceMode, static_cast<uint16_t>(mode));
  if (mode == 1 || mode >= 3) Diagnostic(ctx, {});
  guest::Call(ctx, sub_00076960, {0, 0});
  guest::Call(ctx, sub_00077910, {0});
  guest::Call(ctx, sub_000787B0, {0});
  guest::Return(ctx);
}

// DirectoryInit(entries, poolBytes). A table the heap cannot give leaves the
// services without a directory.
GUEST_FUNCTION(00076960) {
  const int32_t entries = static_cast<int32_t>(guest::Arg(ctx, 0));
  const int32_t pool_bytes = static_cast<int32_t>(guest::Arg(ctx, 1));
  guest::Write16(kDirectoryCount, 0);
  uint32_t table = 0;
  // The product is taken in 64 bits, so an entry count whose table would pass 32 bits is refused
  // instead of wrapping to a small allocation.
  if (entries > 0 && uint64_t{kDirectoryEntrySize} * entries <= 0xFFFFFFFFu)
    table =
        guest::Call(ctx, sub_00079FF0,
                    {game::heap::kGameHeap, kDirectoryEntrySize * static_cast<uint32_t>(entries)});
  if (table != 0) {
    guest::Fill(table, 0, kDirectoryEntrySize * static_cast<uint32_t>(entries));
    guest::Write16(kDirectoryPresent, 1);
    // The capacity is one less than the entries allocated: 100 entries store 99.
    guest::Write16(kDirectoryCapacity, static_cast<uint16_t>(entries - 1));
    guest::Write32(kDirectoryEntries, table);
  } else {
    guest::Write16(kDirectoryPresent, 0);
    guest::Write32(kDirectoryEntries, 0);
    guest::Write32(kDirectoryCleared, 0);
  }
  uint32_t pool = 0;
  // Without a table no pool is requested. If only the pool fails, the directory stays present with
  // a pool size, base and cursor of 0.
  if (pool_bytes > 0 && table != 0)
    pool =
        guest::Call(ctx, sub_00079FF0, {game::heap::kGameHeap, static_cast<uint32_t>(pool_bytes)});
  guest::Write32(kNamePoolSize, pool ? static_cast<uint32_t>(pool_bytes) : 0);
  guest::Write32(kNamePool, pool);
  guest::Write32(kNamePoolCursor, pool);
  guest::Return(ctx);
}

// Empties the directory but keeps its memory: the entries are zeroed and the cursor goes back to
// the pool's start. The present flag keeps the fill from running on a null table.
GUEST_FUNCTION(00076A20) {
  if (guest::Read16(kDirectoryPresent) != 0) {
    guest::Write16(kDirectoryCount, 0);
    guest::Fill(guest::Read32(kDirectoryEntries), 0,
                kDirectoryEntrySize * uint32_t{guest::Read16(kDirectoryCapacity)});
    guest::Write32(kNamePoolCursor, guest::Read32(kNamePool));
  }
  guest::Return(ctx);
}

// Sign-extends the stored 16 bits, so a mode kept as 0xFFFF returns as -1.
GUEST_FUNCTION(00076ED0) {
  ctx.eax =
      static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(guest::Read16(kSourceMode))));
  guest::Return(ctx);
}

// HandleTableInit(slots); a previous table is not freed.
GUEST_FUNCTION(00077910) {
  const int32_t slots = static_cast<int32_t>(guest::Arg(ctx, 0));
  guest::Write32(kHandleCount, 0);
  uint32_t table = 0;
  if (slots > 0)
    table =
        guest::Call(ctx, sub_00079FF0,
                    {game::heap::kGameHeap, handle_record::kSize * static_cast<uint32_t>(slots)});
  guest::Write32(kHandleTable, table);
  // The capacity follows the allocation, so a failed one leaves 0 slots, not the number asked for.
  guest::Write32(kHandleCapacity, table ? static_cast<uint32_t>(slots) : 0);
  // Sets just the flags, the image and the first name byte, which makes the name empty; the other
  // bytes stay as the heap gave them.
  for (int32_t i = 0; table && i < slots; ++i) {
    const uint32_t r = table + handle_record::kSize * static_cast<uint32_t>(i);
    guest::Write32(r + handle_record::kFlags, 0);
    guest::Write32(r + handle_record::kImage, 0);
    guest::Write8(r + handle_record::kName, 0);
  }
  guest::Return(ctx);
}

// Raises the block count that 00076FA0 lowers, so a block obtained here must be given back there
// for the count to stay true.
GUEST_FUNCTION(00076F70) {
  ctx.eax = guest::Call(ctx, sub_0001A7F0, {guest::Arg(ctx, 0)});
  guest::Write32(kEngineBlocks, guest::Read32(kEngineBlocks) + 1);
  guest::Return(ctx);
}

GUEST_FUNCTION(00076FA0) {
  guest::Write32(kEngineBlocks, guest::Read32(kEngineBlocks) - 1);
  guest::Call(ctx, sub_0001A7D0, {guest::Arg(ctx, 0)});
  guest::Return(ctx);
}

GUEST_FUNCTION(00076F60) {
  ctx.eax = guest::Read32(kEngineBlocks);
  guest::Return(ctx);
}

// Swaps in a new load option and returns the previous one, which lets a caller restore it
// afterwards.
GUEST_FUNCTION(00078350) {
  const uint32_t value = guest::Arg(ctx, 0);
  ctx.eax = guest::Read32(kLoadOption);
  guest::Write32(kLoadOption, value);
  guest::Return(ctx);
}
