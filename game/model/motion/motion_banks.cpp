// Motion banks: preparing a loaded bank in place, finding a motion id in the
// banks installed in a track, and reading a motion's event keys.
//
// A bank comes from the disc, so preparation checks that every table it
// turns into an address lies inside the GameHeap block the bank was loaded
// into, and that the parts it rewrites (header, entry table, record headers,
// curve tables) do not overlap. A bank that fails is kept as an empty one
// (prepared, no entries) so that lookups simply find nothing in it.
#include <cstdio>

#include "game/heap/game_heap.h"
#include "game/maths/guest_floats.h"
#include "game/model/motion/motion.h"
#include "runtime/app/log.h"
#include "runtime/cpu/disjoint_ranges.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/x87.h"

using namespace game::motion;

namespace {

// The bytes of the GameHeap block that holds `bank`, or 0 when the bank does
// not start a used block.
uint64_t BlockBytes(uint32_t bank) {
  if (bank < game::heap::kHeaderSize) return 0;
  const game::heap::Block b{bank - game::heap::kHeaderSize};
  if (b.used() != 1) return 0;
  const uint32_t size = b.size();
  return size > game::heap::kHeaderSize ? size - game::heap::kHeaderSize : 0;
}

struct Extent {
  uint32_t start;
  uint64_t bytes;
  // True when offset .. offset + length from `from` lies in the block.
  bool Holds(uint32_t from, uint64_t offset, uint64_t length) const {
    const uint64_t at = uint64_t{from} - start + offset;
    return at <= bytes && length <= bytes - at;
  }
};

// Checks every offset the preparation will follow before writing anything.
bool FitsItsBlock(uint32_t bank) {
  const Extent e{bank, BlockBytes(bank)};
  if (!e.Holds(bank, 0, kBankHeader)) return false;
  const int32_t n = Half(bank + kBankCount);
  if (n <= 0) return true;
  const uint32_t entries = Word(bank + kBankEntries);
  if (!e.Holds(bank, entries, 4ull * static_cast<uint32_t>(n))) return false;
  // The parts preparation rewrites: header, entry table, record headers and
  // curve tables.
  guest::DisjointRanges rewritten;
  rewritten.Add(0, kBankHeader);
  rewritten.Add(entries, 4ull * static_cast<uint32_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t offset = Word(bank + entries + 4 * static_cast<uint32_t>(i));
    if (offset == 0) continue;
    if (!e.Holds(bank, offset, kRecordHeader)) return false;
    rewritten.Add(offset, kRecordHeader);
    const uint32_t record = bank + offset;
    const int32_t c = Half(record + kRecordCurveCount);
    if (c <= 0) continue;
    const uint32_t curves = Word(record + kRecordCurves);
    if (!e.Holds(record, curves, uint64_t{kCurveSize} * static_cast<uint32_t>(c))) return false;
    rewritten.Add(uint64_t{offset} + curves, uint64_t{kCurveSize} * static_cast<uint32_t>(c));
    for (int32_t k = 0; k < c; ++k) {
      const uint32_t curve = record + curves + kCurveSize * static_cast<uint32_t>(k);
      const int32_t keys = Half(curve + kCurveKeyCount);
      if (keys <= 0) continue;
      const uint32_t flags = Word(curve + kCurveFlags);
      const uint64_t key_size = (flags & kCurveShortKeys)  ? kShortKeySize
                                : (flags & kCurveLongKeys) ? kLongKeySize
                                                           : kShortKeySize;
      const uint64_t count = static_cast<uint32_t>(keys);
      if (!e.Holds(record, Word(curve + kCurveTimes), 4 * count) ||
          !e.Holds(record, Word(curve + kCurveValues), key_size * count)) {
        return false;
      }
    }
  }
  return rewritten.Disjoint();
}

void Refuse(uint32_t bank) {
  static bool s_logged = false;
  if (!s_logged) {
    s_logged = true;
    logx::Write(logx::kError,
                "motion: the bank at %08X reaches outside its block; it holds no motion", bank);
  }
  guest::Write16(bank + kBankCount, 0);
  guest::Write32(bank + kBankEntries, bank + kBankHeader);
  guest::Write16(bank + kBankPrepared, 1);
}

// The record for `id` in a prepared bank, or 0.
uint32_t Lookup(uint32_t bank, int32_t id) {
  const int32_t first = Half(bank + kBankFirstId);
  if (id < first || id >= first + Half(bank + kBankCount)) return 0;
  return Word(Word(bank + kBankEntries) + 4 * static_cast<uint32_t>(id - first));
}

// The first slot of `slots_of` holding `id`; `clear` (when not 0) is the
// track whose current motion is cleared at every slot looked at.
int32_t FindSlot(uint32_t slots_of, int32_t id, uint32_t clear) {
  const int32_t count = Signed(slots_of + kTrackSlotCount);
  const uint32_t slots = Word(slots_of + kTrackSlots);
  for (int32_t s = 0; s < count; ++s) {
    const uint32_t bank = Word(slots + 4 * static_cast<uint32_t>(s));
    if (bank == 0) continue;
    if (clear != 0) guest::Write32(clear + kTrackMotion, 0);
    if (Lookup(bank, id) != 0) return s;
  }
  return -1;
}

}  // namespace

namespace game::motion {
uint32_t RecordOf(uint32_t bank, int32_t id) {
  return Lookup(bank, id);
}
}  // namespace game::motion

GUEST_FUNCTION(00073020) {
  const uint32_t bank = guest::Arg(ctx, 0);
  if (guest::Read16(bank + kBankPrepared) != 0) {
    ctx.eax = 1;
    return guest::Return(ctx);
  }
  if (!FitsItsBlock(bank)) {
    Refuse(bank);
    ctx.eax = 0;
    return guest::Return(ctx);
  }
  const uint32_t entries = bank + Word(bank + kBankEntries);
  guest::Write32(bank + kBankEntries, entries);
  guest::Write16(bank + kBankPrepared, 1);
  const int32_t n = Half(bank + kBankCount);
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t entry = entries + 4 * static_cast<uint32_t>(i);
    if (Word(entry) == 0) continue;
    const uint32_t record = bank + Word(entry);
    guest::Write32(entry, record);
    guest::Write32(record + kRecordCurves, record + Word(record + kRecordCurves));
    const int32_t c = Half(record + kRecordCurveCount);
    for (int32_t k = 0; k < c; ++k) {
      const uint32_t curve = Curve(record, k);
      guest::Write32(curve + kCurveTimes, record + Word(curve + kCurveTimes));
      guest::Write32(curve + kCurveValues, record + Word(curve + kCurveValues));
    }
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(00073170) {
  const uint32_t track = guest::Arg(ctx, 0);
  ctx.eax = static_cast<uint32_t>(FindSlot(track, Signed(ctx.esp + 8), track));
  guest::Return(ctx);
}

GUEST_FUNCTION(000731D0) {
  const uint32_t track = guest::Arg(ctx, 0);
  ctx.eax = static_cast<uint32_t>(FindSlot(guest::Arg(ctx, 1), Signed(ctx.esp + 12), track));
  guest::Return(ctx);
}

GUEST_FUNCTION(00073230) {
  ctx.eax = FindSlot(guest::Arg(ctx, 0), Signed(ctx.esp + 8), 0) >= 0 ? 1 : 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(00072F40) {
  using maths::Fld;
  const uint32_t track = guest::Arg(ctx, 0);
  const uint32_t motion = Word(track + kTrackMotion);
  const uint32_t events = motion != 0 ? Curve(motion, 0) : 0;
  const int32_t k = events != 0 ? Half(events + kCurveKeyCount) : 0;
  int32_t result = -1;
  if (k > 0 && Half(events + kCurveChannel) < 0) {
    const uint32_t t_word = ctx.esp + 8;
    maths::Fstp(t_word, Fld(ctx, t_word) + Fld(ctx, kEventTolerance));
    const x87::Real t = Fld(ctx, t_word);
    const uint32_t times = Word(events + kCurveTimes);
    result = k - 1;
    for (int32_t i = 0; i < k; ++i) {
      if (Fld(ctx, times + 4 * static_cast<uint32_t>(i)) > t) {
        result = i - 1;
        break;
      }
    }
  }
  ctx.eax = static_cast<uint32_t>(result);
  guest::Return(ctx);
}

// A key number below 0 gives the zero constant, as one past the count does;
// so does a track without a motion.
GUEST_FUNCTION(00072FA0) {
  const uint32_t track = guest::Arg(ctx, 0);
  const int32_t n = Signed(ctx.esp + 8);
  const uint32_t motion = Word(track + kTrackMotion);
  const uint32_t events = motion != 0 ? Curve(motion, 0) : 0;
  uint32_t at = kZero;
  if (events != 0 && Half(events + kCurveChannel) < 0 && n >= 0 &&
      n < Half(events + kCurveKeyCount)) {
    at = Word(events + kCurveTimes) + 4 * static_cast<uint32_t>(n);
  }
  x87::Push(ctx, guest::ReadF32(at));
  guest::Return(ctx);
}
