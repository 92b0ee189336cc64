// The four ranking tables of the save image: their defaults, where a port's
// result would stand, its insertion, and the address of an entry for the
// screens that show them. Each routine picks its table through its own jump
// table of the game image; the bodies follow in kind order in its code.
#include "game/match_setup/neighbours.h"
#include "game/match_setup/setup_block.h"
#include "runtime/cpu/image_table.h"

using namespace match_setup;

namespace {

constexpr uint32_t kKinds = 4;
constexpr uint32_t kTables[kKinds] = {kRankingKind0, kRankingKind1, kRankingKind2, kRankingKind3};
constexpr auto kFindKinds =
    guest::JumpTable::Ranked("ranking find kinds", 0x5A844, kKinds, 0x5A730, 0x5A844);
constexpr auto kInsertKinds =
    guest::JumpTable::Ranked("ranking insert kinds", 0x5A930, kKinds, 0x5A860, 0x5A930);
constexpr auto kEntryKinds =
    guest::JumpTable::Ranked("ranking entry kinds", 0x5A9AC, kKinds, 0x5A950, 0x5A9AC);

// Default values: +16 and +20, the identities of each set, +12 of each set.
constexpr uint32_t kDefaultValues = 0x143FAC;
constexpr uint32_t kDefaultIdentities[2] = {0x143FD4, 0x143FFC};
constexpr uint32_t kDefaultTimes[2] = {0x144024, 0x14404C};
constexpr uint32_t kDefaultName = 'K' | 'O' << 8 | 'V' << 16;

int32_t First() {
  return Word(kRankingFirst);
}
int32_t End() {
  return First() + Word(kRankingNumber);
}
uint32_t Entry(uint32_t table, int32_t index) {
  return table + kRankingEntrySize * static_cast<uint32_t>(index);
}

// Kinds 0 and 3 rank the time lowest first; 1 the count and 2 the score
// highest first. An equal result ranks above the entry it equals.
bool RanksAt(uint32_t kind, uint32_t record, uint32_t entry) {
  switch (kind) {
    case 1:
      return Word(record + port::kRankedCount) >= Word(entry + ranking::kCount);
    case 2:
      return Word(record + port::kRankedScore) >= Word(entry + ranking::kScore);
    default:
      return guest::Read32(record + port::kRankedTime) <= guest::Read32(entry + ranking::kTime);
  }
}

void MoveDown(uint32_t table, int32_t from, int32_t moves) {
  for (; moves > 0; --moves, --from)
    guest::WriteBytes(Entry(table, from + 1), guest::Host(Entry(table, from)), kRankingEntrySize);
}

// The result takes its place; +4 stays what the place held.
void Enter(uint32_t entry, uint32_t record, uint32_t name) {
  guest::Write32(entry + ranking::kName, guest::Read32(name));
  guest::Write16(entry + ranking::kIdentity, guest::Read16(record + port::kIdentity));
  guest::Write32(entry + ranking::kWord36, guest::Read32(record + port::kWord36));
  guest::Write16(entry + ranking::kMode, static_cast<uint16_t>(guest::Read32(kMode)));
  guest::Write32(entry + ranking::kTime, guest::Read32(record + port::kRankedTime));
  guest::Write32(entry + ranking::kCount, guest::Read32(record + port::kRankedCount));
  guest::Write32(entry + ranking::kScore, guest::Read32(record + port::kRankedScore));
}

}  // namespace

// (): the range words and all four tables back to their defaults.
GUEST_FUNCTION(0005A6E0) {
  SetWord(kRankingFirst, 0);
  SetWord(kRankingNumber, static_cast<int32_t>(kRankingEntries));
  guest::Call(ctx, sub_0005A650, {kRankingKind0, 0});
  guest::Call(ctx, sub_0005A650, {kRankingKind1, 1});
  guest::Call(ctx, sub_0005A650, {kRankingKind3, 0});
  guest::Call(ctx, sub_0005A650, {kRankingKind2, 0});
  guest::Return(ctx);
}

// (table, default set): the first `number` entries from the image's defaults.
GUEST_FUNCTION(0005A650) {
  const uint32_t table = guest::Arg(ctx, 0);
  const uint32_t set = guest::Arg(ctx, 1) != 0 ? 1 : 0;
  for (int32_t k = 0; k < Word(kRankingNumber); ++k) {
    const uint32_t entry = Entry(table, k), word = 4 * static_cast<uint32_t>(k);
    guest::Write32(entry + ranking::kName, kDefaultName);
    guest::Write32(entry + ranking::kKept, 0);
    guest::Write32(entry + ranking::kWord36, 0);
    guest::Write32(entry + ranking::kTime, guest::Read32(kDefaultTimes[set] + word));
    const uint32_t value = guest::Read32(kDefaultValues + word);
    guest::Write32(entry + ranking::kCount, value);
    guest::Write32(entry + ranking::kScore, value);
    guest::Write16(entry + ranking::kIdentity,
                   static_cast<uint16_t>(guest::Read32(kDefaultIdentities[set] + word)));
    guest::Write16(entry + ranking::kMode, 0);
  }
  guest::Return(ctx);
}

// (record, kind) -> the place the record's result would take, or -1. Nothing
// ranks while the option switch is on.
GUEST_FUNCTION(0005A730) {
  const uint32_t record = guest::Arg(ctx, 0);
  const uint32_t kind = guest::Arg(ctx, 1);
  ctx.eax = 0xFFFFFFFFu;
  if (Word(kOptionSwitch) != 0 || kind >= kKinds) return guest::Return(ctx);
  const int c = kFindKinds.Case(kind);
  if (c == guest::JumpTable::kUnknown) return kFindKinds.Jump(ctx, kind);
  const uint32_t table = kTables[c];
  for (int32_t i = First(); i < End(); ++i) {
    if (RanksAt(static_cast<uint32_t>(c), record, Entry(table, i))) {
      ctx.eax = static_cast<uint32_t>(i);
      break;
    }
  }
  guest::Return(ctx);
}

// (place, record, name, kind): the entries from the place on move down one,
// the last is lost, and the result takes the place. A kind above 3 names no
// table and inserts nothing.
GUEST_FUNCTION(0005A860) {
  const int32_t place = static_cast<int32_t>(guest::Arg(ctx, 0));
  const uint32_t record = guest::Arg(ctx, 1), name = guest::Arg(ctx, 2), kind = guest::Arg(ctx, 3);
  if (place < First() || place >= End() || kind >= kKinds) return guest::Return(ctx);
  const int c = kInsertKinds.Case(kind);
  if (c == guest::JumpTable::kUnknown) return kInsertKinds.Jump(ctx, kind);
  const uint32_t table = kTables[c];
  MoveDown(table, End() - 2, End() - 1 - place);
  Enter(Entry(table, place), record, name);
  guest::Return(ctx);
}

// The insertion's move loop, entered with the arguments on the stack as at
// the routine's start, edx = the table, eax = the index of the next entry to
// move (to eax + 1) and ecx = the moves left; the result then takes its place.
GUEST_FUNCTION(0005A8C9) {
  const int32_t place = static_cast<int32_t>(guest::Arg(ctx, 0));
  MoveDown(ctx.edx, static_cast<int32_t>(ctx.eax), static_cast<int32_t>(ctx.ecx));
  Enter(Entry(ctx.edx, place), guest::Arg(ctx, 1), guest::Arg(ctx, 2));
  guest::Return(ctx);
}

// (index, kind) -> the entry's address; no bound applies to the index. A
// kind above 3 has no table: 0.
GUEST_FUNCTION(0005A950) {
  const uint32_t index = guest::Arg(ctx, 0), kind = guest::Arg(ctx, 1);
  ctx.eax = 0;
  if (kind >= kKinds) return guest::Return(ctx);
  const int c = kEntryKinds.Case(kind);
  if (c == guest::JumpTable::kUnknown) return kEntryKinds.Jump(ctx, kind);
  ctx.eax = kTables[c] + kRankingEntrySize * index;
  guest::Return(ctx);
}

// The game's empty callback: () -> 0.
GUEST_FUNCTION(0005A940) {
  ctx.eax = 0;
  guest::Return(ctx);
}
