// The statistics of the save image: per identity how often it was in play and
// how its rounds went, per game how many plays it took and whether it was
// completed, and the notice bits raised when the total play count crosses a
// threshold or a game is completed. Which set-up modes count is decided per
// routine by a table of the game image.
//
// Identities and item indexes come from the port and its opponent unchecked;
// an update whose index lies outside 0..17 is skipped, since a record past the
// last would overwrite the counters and the button records behind it.
#include "game/actors/actor_record.h"
#include "game/match_setup/neighbours.h"
#include "game/match_setup/setup_block.h"
#include "runtime/cpu/image_table.h"

using namespace match_setup;

namespace {

constexpr int32_t kFirstCountingMode = 2, kLastCountingMode = 12;

constexpr uint32_t kResultBodies[] = {0x3B8FC, 0x3B947};  // count, skip
constexpr guest::JumpTable kResultModes{"round result modes", 0x3B948, kResultBodies};
constexpr uint32_t kResultModeBytes = 0x3B94E;
constexpr uint32_t kSecondBodies[] = {0x3B98C, 0x3B9B1};  // count, skip
constexpr guest::JumpTable kSecondModes{"second result modes", 0x3B9B4, kSecondBodies};
constexpr uint32_t kSecondModeBytes = 0x3B9BA;
constexpr uint32_t kInPlayBodies[] = {0x3B9FA, 0x3BA10, 0x3BA42};  // own, list, skip
constexpr guest::JumpTable kInPlayModes{"identities in play modes", 0x3BADC, kInPlayBodies};
constexpr uint32_t kInPlayModeBytes = 0x3BAE6;
enum { kCount, kSkip };
enum { kOwnIdentity, kIdentityList, kSkipList };

// Notice bits (kNotices).
constexpr uint32_t kNoticePending = 0x40, kNoticeCompleted = 0x01, kNoticeCompletedFive = 0x21;
constexpr int32_t kNoticeIdentity = 5;

// The play-count thresholds in the order they are tested: the mark bit in
// GameOptions B +36, the total that must be passed, the notice bits raised.
struct Threshold {
  uint32_t mark;
  uint32_t above;
  uint8_t notice;
};
constexpr Threshold kThresholds[] = {
    {1u << 2, 50, 0x42},  {1u << 3, 100, 0x44}, {1u << 0, 150, 0x48},
    {1u << 1, 200, 0x50}, {1u << 4, 250, 0x60},
};

int32_t Mode() {
  return Word(kMode);
}

bool IsIdentity(int32_t identity) {
  return identity >= 0 && identity < static_cast<int32_t>(kStatsIdentities);
}

int32_t IdentityOf(uint32_t record) {
  return Half(record + port::kIdentity);
}

void Add16(uint32_t address, uint32_t n = 1) {
  guest::Write16(address, static_cast<uint16_t>(guest::Read16(address) + n));
}

void Add32(uint32_t address, uint32_t n = 1) {
  guest::Write32(address, guest::Read32(address) + n);
}

void MarkDirty() {
  SetWord(save::kDirty, 1);
}

// The mode's case of a mode table, or kUnknown; modes outside the counting
// range read no table and select `skip`.
int ModeCase(const guest::JumpTable& table, uint32_t bytes, int skip) {
  const int32_t mode = Mode();
  if (mode < kFirstCountingMode || mode > kLastCountingMode) return skip;
  return table.Case(guest::ByteTableEntry(bytes, static_cast<uint32_t>(mode)));
}

void FollowModeTable(X86Context& ctx, const guest::JumpTable& table, uint32_t bytes) {
  table.Jump(ctx, guest::ByteTableEntry(bytes, static_cast<uint32_t>(Mode())));
}

void ClearNotices() {
  if ((guest::Read32(kNotices) & kNoticePending) == 0) SetWord(kNotices, 0);
}

void TallyPlays(uint32_t record) {
  const uint16_t plays = guest::Read16(record + port::kPlays);
  if (plays == 1)
    Add32(save::kGamesOfOnePlay);
  else if (static_cast<int16_t>(plays) <= 5)
    Add32(save::kGamesOfFewPlays);
  else
    Add32(save::kGamesOfManyPlays);
  MarkDirty();
}

void CountCompletedGame(uint32_t record) {
  Add32(save::kGamesCompleted);
  Add32(save::kCompletedPlays, static_cast<uint32_t>(Half(record + port::kPlays)));
  Add32(save::kCompletedFrames, guest::Read32(record + port::kPlayFrames));
  MarkDirty();
  const uint32_t completed = kOptionsB + options_b::kCompletedIdentities;
  const uint32_t bit = guest::Read8(record + port::kIdentity) % 32u;
  guest::Write32(completed, guest::Read32(completed) | (1u << bit));
  const uint32_t notices = guest::Read32(kNotices);
  SetWord(kNotices, static_cast<int32_t>(notices | (IdentityOf(record) == kNoticeIdentity
                                                        ? kNoticeCompletedFive
                                                        : kNoticeCompleted)));
}

// The first threshold whose mark is clear decides; the marks themselves are
// set elsewhere, once the notice has been shown.
void RaiseThresholdNotice() {
  uint32_t total = 0;
  for (uint32_t i = 1; i < kStatsIdentities; ++i)
    total += guest::Read16(StatsRecord(i) + stats::kInPlay);
  const uint32_t marks = guest::Read32(kOptionsB + options_b::kPlayCountMarks);
  for (const Threshold& t : kThresholds) {
    if ((marks & t.mark) != 0) continue;
    if (total > t.above) guest::Write8(kNotices, guest::Read8(kNotices) | t.notice);
    return;
  }
}

}  // namespace

// (record, leave kind): the end of a port's game.
GUEST_FUNCTION(0003B7C0) {
  const uint32_t record = guest::Arg(ctx, 0);
  const uint32_t kind = guest::Arg(ctx, 1);
  switch (Mode()) {
    case 2:
      if (kind == 0) {
        ClearNotices();
        break;
      }
      if (kind == 1) ClearNotices();
      if (kind == 2) CountCompletedGame(record);
      TallyPlays(record);
      break;
    case 5:
      if (kind == 0) ClearNotices();
      break;
    case 6:
      if (kind <= 1) ClearNotices();
      break;
    default:
      break;
  }
  guest::Return(ctx);
}

// (record, result flag): a round result of the port's identity; a lost round
// also counts the item of the opponent that won it.
GUEST_FUNCTION(0003B8D0) {
  const uint32_t record = guest::Arg(ctx, 0);
  const uint32_t flag = guest::Arg(ctx, 1);
  const int c = ModeCase(kResultModes, kResultModeBytes, kSkip);
  if (c == guest::JumpTable::kUnknown) return FollowModeTable(ctx, kResultModes, kResultModeBytes);
  const int32_t identity = IdentityOf(record);
  if (c == kSkip || !IsIdentity(identity)) return guest::Return(ctx);
  const uint32_t s = StatsRecord(static_cast<uint32_t>(identity));
  if (flag != 0) {
    Add16(s + stats::kWonOwn);
    Add16(s + stats::kWon);
  } else {
    const uint32_t actor = guest::Read32(record + port::kActor);
    const uint32_t opponent = guest::Read32(actor + game::actors::kActorOpponent);
    const int32_t item = Word(opponent + game::actors::kActorCharacter);
    if (!IsIdentity(item)) return guest::Return(ctx);
    Add16(s + stats::kLostOwn);
    Add16(s + stats::kLost);
    Add16(s + stats::kItems + 2 * static_cast<uint32_t>(item));
  }
  Add16(s + stats::kRounds);
  const int32_t count = Word(record + port::kRankedCount);
  if (count > static_cast<int32_t>(guest::Read16(s + stats::kBestCount)))
    guest::Write16(s + stats::kBestCount, static_cast<uint16_t>(count));
  MarkDirty();
  guest::Return(ctx);
}

// (record, result flag): the second count of a round result.
GUEST_FUNCTION(0003B960) {
  const uint32_t record = guest::Arg(ctx, 0);
  const uint32_t flag = guest::Arg(ctx, 1);
  const int c = ModeCase(kSecondModes, kSecondModeBytes, kSkip);
  if (c == guest::JumpTable::kUnknown) return FollowModeTable(ctx, kSecondModes, kSecondModeBytes);
  const int32_t identity = IdentityOf(record);
  if (c == kSkip || !IsIdentity(identity)) return guest::Return(ctx);
  const uint32_t s = StatsRecord(static_cast<uint32_t>(identity));
  Add16(s + (flag != 0 ? stats::kWon : stats::kLost));
  MarkDirty();
  guest::Return(ctx);
}

// (record): the identities in play are counted, then the play-count
// thresholds checked. A port that played no frames changes nothing.
GUEST_FUNCTION(0003B9D0) {
  const uint32_t record = guest::Arg(ctx, 0);
  if (guest::Read32(record + port::kPlayFrames) == 0) return guest::Return(ctx);
  const int c = ModeCase(kInPlayModes, kInPlayModeBytes, kSkipList);
  if (c == guest::JumpTable::kUnknown) return FollowModeTable(ctx, kInPlayModes, kInPlayModeBytes);
  if (c == kOwnIdentity) {
    const int32_t identity = IdentityOf(record);
    if (IsIdentity(identity)) {
      Add16(StatsRecord(static_cast<uint32_t>(identity)) + stats::kInPlay);
      MarkDirty();
    }
  } else if (c == kIdentityList) {
    const int32_t listed = Word(kOptionCopy1);
    for (int32_t j = 0; j < listed && j < static_cast<int32_t>(port::kListEntries); ++j) {
      const int32_t identity = Word(record + port::kIdentityList + 4 * static_cast<uint32_t>(j));
      if (IsIdentity(identity))
        Add16(StatsRecord(static_cast<uint32_t>(identity)) + stats::kInPlay);
    }
    MarkDirty();
  }
  RaiseThresholdNotice();
  guest::Return(ctx);
}

// (): the identities in play of every port at the end of a stage. -> -1
GUEST_FUNCTION(00040C60) {
  for (int32_t p = 0; p < PortCount(); ++p) {
    const uint32_t record = PortRecord(static_cast<uint32_t>(p));
    guest::Call(ctx, sub_0003B9D0, {record});
    guest::Write8(record + port::kFlags, guest::Read8(record + port::kFlags) & ~0x40u);
    SetWord(record + port::kPlayFrames, 0);
  }
  ctx.eax = 0xFFFFFFFFu;
  guest::Return(ctx);
}
