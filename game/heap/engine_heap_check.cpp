// EngineHeapCheck(arena): walks both lists of an arena and reports the first
// broken invariant through DebugPrintf with the game's own message and line
// number; only the first fault is reported, and the result is then 0.
#include "game/debug/debug_print.h"
#include "game/heap/engine_heap.h"
#include "runtime/cpu/guest_call.h"

using namespace game::engine_heap;

namespace {

// The game's messages for each fault, by the line it reports.
struct Fault {
  uint32_t line;
  uint32_t format;
};
constexpr Fault kNoTable{893, 0x1411C8};
constexpr Fault kBadIndex{894, 0x140EC8};
constexpr Fault kUnusedRecord{897, 0x1411A0};
constexpr Fault kUsedHeadHasPrev{899, 0x141150};
constexpr Fault kUsedOutside{902, 0x140F8C};
constexpr Fault kUsedUnaligned{903, 0x1410CC};
constexpr Fault kUsedBrokenLink{904, 0x141080};
constexpr Fault kUsedTooSmall{905, 0x141048};
constexpr Fault kUsedOddSize{906, 0x141008};
constexpr Fault kUsedSum{909, 0x140FCC};
constexpr Fault kFreeHeadHasPrev{917, 0x141108};
constexpr Fault kFreeOutside{920, 0x140F8C};
constexpr Fault kFreeUnaligned{921, 0x1410CC};
constexpr Fault kFreeBrokenLink{922, 0x141080};
constexpr Fault kFreeTooSmall{923, 0x141048};
constexpr Fault kFreeOddSize{924, 0x141008};
constexpr Fault kFreeTouchesNext{925, 0x140F00};
constexpr Fault kFreeSum{929, 0x140FCC};
constexpr Fault kTotal{936, 0x140F60};

struct BlockFaults {
  Fault outside, unaligned, broken_link, too_small, odd_size;
};
constexpr BlockFaults kUsedFaults{kUsedOutside, kUsedUnaligned, kUsedBrokenLink, kUsedTooSmall,
                                  kUsedOddSize};
constexpr BlockFaults kFreeFaults{kFreeOutside, kFreeUnaligned, kFreeBrokenLink, kFreeTooSmall,
                                  kFreeOddSize};

// The first fault of one block, or null.
const Fault* CheckBlock(uint32_t at, const BlockFaults& f) {
  Block b{at};
  if (at < guest::Read32(kAreaStart) || at >= guest::Read32(kAreaEnd)) return &f.outside;
  if (at & 31) return &f.unaligned;
  if (b.next() != 0 && Block{b.next()}.prev() != at) return &f.broken_link;
  if (static_cast<int32_t>(b.size()) < static_cast<int32_t>(kMinBlock)) return &f.too_small;
  if (b.size() & 31) return &f.odd_size;
  return nullptr;
}

// The first fault of the arena; `free_bytes` is the result without one.
const Fault* CheckArena(uint32_t index, uint32_t& free_bytes) {
  if (guest::Read32(kTable) == 0) return &kNoTable;
  if (static_cast<int32_t>(index) < 0 || index >= guest::Read32(kCount)) return &kBadIndex;
  Arena arena = Arena::Index(index);
  const int64_t arena_size = arena.size();
  if (arena_size < 0) return &kUnusedRecord;

  // The sum runs over both lists, so a cycle ends once it passes the size.
  int64_t sum = 0;
  const uint32_t used = arena.used_head();
  if (used != 0 && Block{used}.prev() != 0) return &kUsedHeadHasPrev;
  for (uint32_t at = used; at != 0; at = Block{at}.next()) {
    if (const Fault* f = CheckBlock(at, kUsedFaults)) return f;
    sum += Block{at}.size();
    if (sum <= 0 || sum > arena_size) return &kUsedSum;
  }
  const uint32_t free = arena.free_head();
  if (free != 0 && Block{free}.prev() != 0) return &kFreeHeadHasPrev;
  free_bytes = 0;
  for (uint32_t at = free; at != 0; at = Block{at}.next()) {
    if (const Fault* f = CheckBlock(at, kFreeFaults)) return f;
    Block b{at};
    if (b.next() != 0 && at + b.size() >= b.next()) return &kFreeTouchesNext;
    sum += b.size();
    if (sum <= 0 || sum > arena_size) return &kFreeSum;
    free_bytes += b.size() - kHeaderSize;
  }
  if (sum != arena_size) return &kTotal;
  return nullptr;
}

}  // namespace

GUEST_FUNCTION(00033D40) {
  uint32_t free_bytes = 0;
  if (const Fault* fault = CheckArena(guest::Arg(ctx, 0), free_bytes)) {
    guest::Call(ctx, sub_000339C0, {fault->format, fault->line});
    free_bytes = 0;
  }
  ctx.eax = free_bytes;
  guest::Return(ctx);
}
