// The statistics of the save image and the notice bits, with the mode tables
// written by the test in each routine's case order.
#include <gtest/gtest.h>

#include <vector>

#include "tests/game-match-setup/setup_fixture.h"

GUEST_DECLARE(0003B8D0);
GUEST_DECLARE(0003B960);

using namespace match_setup;
using namespace setup_test;

namespace {

constexpr uint32_t kOpponent = 0x9D0000;  // a scratch ActorRecord pair in the image range
constexpr uint32_t kActor = 0x9D1000;

class StatisticsTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    RunReal({sub_0003B7C0, sub_0003B9D0, sub_00040C60});
    Reset();
    // Round results: mode 3 skips, the rest count.
    Table(0x3B948, {0x3B8FC, 0x3B947});
    // The byte at 0x3B94E + mode picks an entry of the table above, for modes 2 to 12. Mode 3 gets
    // 1 and so goes to 0x3B947, the skip; the other modes get 0 and count. The bytes start at
    // 0x3B950, directly after the two 4-byte entries.
    guest::Fill(0x3B94E + 2, 0, 11);
    Bytes(0x3B94E + 3, {1});
    Table(0x3B9B4, {0x3B98C, 0x3B9B1});
    guest::Fill(0x3B9BA + 2, 0, 11);
    Bytes(0x3B9BA + 3, {1});
    // Identities in play: mode 2 its own, mode 8 the list, mode 3 nothing.
    Table(0x3BADC, {0x3B9FA, 0x3BA10, 0x3BA42});
    // Same layout with three entries: mode 3 gets 2 (nothing), mode 8 gets 1 (the list), and the
    // other modes from 2 to 12 get 0, the port's own identity.
    guest::Fill(0x3BAE6 + 2, 0, 11);
    Bytes(0x3BAE6 + 3, {2});
    Bytes(0x3BAE6 + 8, {1});
    SetWord(kMode, 2);
    SetWord(save::kDirty, 0);
    // The item of a round is reached through this chain: the port's actor, the opponent at its
    // +56, and the item number at the opponent's +24.
    SetWord(Port() + port::kActor, kActor);
    SetWord(kActor + 56, kOpponent);
  }
  static uint32_t Port() { return PortRecord(0); }
  static void SetIdentity(int16_t identity) { SetHalf(Port() + port::kIdentity, identity); }
  static uint16_t Stat(uint32_t identity, uint32_t field) {
    return guest::Read16(StatsRecord(identity) + field);
  }
  static std::vector<uint8_t> Image() {
    std::vector<uint8_t> out(kSaveImageSize);
    guest::ReadBytes(kSaveImage, out.data(), kSaveImageSize);
    return out;
  }
  // Puts the total on identity 1, since the sum over identities leaves out identity 0.
  static void SetTotalInPlay(uint32_t total) {
    for (uint32_t i = 0; i < kStatsIdentities; ++i) guest::Write16(StatsRecord(i), 0);
    guest::Write16(StatsRecord(1) + stats::kInPlay, static_cast<uint16_t>(total));
  }
};

TEST_F(StatisticsTest, RoundResultsCountWinsLossesItemsAndTheBestCount) {
  SetIdentity(4);
  SetWord(kOpponent + 24, 6);
  SetWord(Port() + port::kRankedCount, 70000);  // above any 16-bit best
  CallCdecl(sub_0003B8D0, {Port(), 1});
  CallCdecl(sub_0003B8D0, {Port(), 0});
  CallCdecl(sub_0003B960, {Port(), 0});
  EXPECT_EQ(Stat(4, stats::kWonOwn), 1);
  EXPECT_EQ(Stat(4, stats::kWon), 1);
  EXPECT_EQ(Stat(4, stats::kLostOwn), 1);
  EXPECT_EQ(Stat(4, stats::kLost), 2);
  EXPECT_EQ(Stat(4, stats::kRounds), 2);
  EXPECT_EQ(Stat(4, stats::kItems + 12), 1);
  EXPECT_EQ(Stat(4, stats::kBestCount), uint16_t(70000));
  EXPECT_EQ(Word(save::kDirty), 1);

  // The best count holds the low 16 bits of 70000, which is 4464. Read as unsigned, -1 would beat
  // it; as a signed count it does not.
  SetWord(Port() + port::kRankedCount, -1);
  CallCdecl(sub_0003B8D0, {Port(), 1});
  EXPECT_EQ(Stat(4, stats::kBestCount), uint16_t(70000)) << "signed against unsigned";
}

TEST_F(StatisticsTest, ModesThatDoNotCountChangeNothing) {
  SetIdentity(4);
  // Mode 3 is sent to the skip by its table byte, while 1, 13 and -1 lie outside the table's 2 to
  // 12.
  for (int32_t mode : {3, 1, 13, -1}) {
    SetWord(kMode, mode);
    const auto before = Image();
    CallCdecl(sub_0003B8D0, {Port(), 1});
    CallCdecl(sub_0003B960, {Port(), 1});
    EXPECT_EQ(Image(), before) << mode;
  }
  // An entry that names neither block is followed as code.
  Table(0x3B948, {0x3B8FC, kStranger});
  Table(0x3BADC, {0x3B9FA, 0x3BA10, kStranger});
  SetWord(kMode, 3);
  // Without frames in play sub_0003B9D0 returns before it looks at the mode table, so the second
  // stranger would be missing.
  SetWord(Port() + port::kPlayFrames, 1);
  CallCdecl(sub_0003B8D0, {Port(), 1});
  CallCdecl(sub_0003B9D0, {Port()});
  EXPECT_EQ(Matching("stranger").size(), 2u);
}

TEST_F(StatisticsTest, IdentitiesAndItemsOutsideTheRecordsChangeNothing) {
  // Identities and items both run from 0 to 17, so 18 and -1 are the nearest values outside.
  const struct {
    int16_t identity;
    int32_t item;
  } cases[] = {{18, 0}, {-1, 0}, {4, 18}, {4, -1}};
  for (const auto& c : cases) {
    SetIdentity(c.identity);
    SetWord(kOpponent + 24, c.item);
    SetWord(Port() + port::kPlayFrames, 5);
    const auto before = Image();
    CallCdecl(sub_0003B8D0, {Port(), 0});
    // The two bad-item cases have a valid identity, so they are checked only with the call above,
    // which reads the item; a bad identity has to stop the other calls as well.
    if (c.item == 0) {
      CallCdecl(sub_0003B8D0, {Port(), 1});
      CallCdecl(sub_0003B960, {Port(), 1});
      CallCdecl(sub_0003B9D0, {Port()});
    }
    EXPECT_EQ(Image(), before) << c.identity << " " << c.item;
  }
}

TEST_F(StatisticsTest, InPlayCountsTheOwnIdentityOrTheListThenRaisesThresholds) {
  SetWord(Port() + port::kPlayFrames, 0);
  SetIdentity(4);
  SetTotalInPlay(151);
  const auto before = Image();
  CallCdecl(sub_0003B9D0, {Port()});
  EXPECT_EQ(Image(), before);
  EXPECT_EQ(Word(kNotices), 0) << "no frames: not even the thresholds";

  SetWord(Port() + port::kPlayFrames, 1);
  SetTotalInPlay(150);
  SetIdentity(0);  // identity 0 is not in the total
  CallCdecl(sub_0003B9D0, {Port()});
  EXPECT_EQ(Stat(0, stats::kInPlay), 1);
  EXPECT_EQ(Word(kNotices), 0) << "150 is not past the threshold";
  // Identity 1 does count towards the total: 150 becomes 151, which passes the threshold and
  // raises 0x48.
  SetIdentity(1);
  CallCdecl(sub_0003B9D0, {Port()});
  EXPECT_EQ(Word(kNotices), 0x48);

  // The list, capped at its nine entries; the marks decide the threshold.
  SetWord(kMode, 8);
  SetWord(kOptionCopy1, 12);
  SetWord(kNotices, 0x100);
  SetTotalInPlay(1);
  // Of these nine, 18 and -1 name no record. What remains is 2 twice, 17 once and 3 four times,
  // which with the 1 already on identity 1 makes the total of 8.
  const int32_t list[] = {2, 2, 17, 18, -1, 3, 3, 3, 3};
  for (uint32_t j = 0; j < 9; ++j) SetWord(Port() + port::kIdentityList + 4 * j, list[j]);
  SetWord(Port() + port::kVariantList, 5);                       // past the list: never an identity
  // 0x17 is binary 10111, so bit 3 is the mark of the 100 threshold.
  guest::Write32(kOptionsB + options_b::kPlayCountMarks, 0x17);  // only the 100 mark clear
  CallCdecl(sub_0003B9D0, {Port()});
  EXPECT_EQ(Stat(2, stats::kInPlay), 2);
  EXPECT_EQ(Stat(17, stats::kInPlay), 1);
  EXPECT_EQ(Stat(3, stats::kInPlay), 4);
  EXPECT_EQ(Stat(5, stats::kInPlay), 0);
  EXPECT_EQ(Word(kNotices), 0x100) << "total 8 does not pass 100";
  SetTotalInPlay(101);
  CallCdecl(sub_0003B9D0, {Port()});
  EXPECT_EQ(Word(kNotices), 0x144);
  guest::Write32(kOptionsB + options_b::kPlayCountMarks, 0x1F);
  SetWord(kNotices, 0);
  SetTotalInPlay(1000);
  CallCdecl(sub_0003B9D0, {Port()});
  EXPECT_EQ(Word(kNotices), 0) << "every mark set";

  SetWord(kMode, 3);
  const auto skipped = Image();
  SetWord(kNotices, 0);
  guest::Write32(kOptionsB + options_b::kPlayCountMarks, 0);
  CallCdecl(sub_0003B9D0, {Port()});
  EXPECT_EQ(Image(), skipped);
  // The total is at least 1000 and no mark is set, yet just 0x42 is raised: one call raises one
  // threshold, not all that are passed.
  EXPECT_EQ(Word(kNotices), 0x42) << "the thresholds whatever the mode";
}

TEST_F(StatisticsTest, GameEndsTallyPlaysAndCompletedGames) {
  SetIdentity(5);
  SetHalf(Port() + port::kPlays, 3);
  SetWord(Port() + port::kPlayFrames, 600);
  SetWord(kNotices, 0x10);
  CallCdecl(sub_0003B7C0, {Port(), 2});
  EXPECT_EQ(Word(kNotices), 0x31);
  EXPECT_EQ(guest::Read32(kOptionsB + options_b::kCompletedIdentities), 1u << 5);
  EXPECT_EQ(guest::Read32(save::kGamesCompleted), 1u);
  EXPECT_EQ(guest::Read32(save::kCompletedPlays), 3u);
  EXPECT_EQ(guest::Read32(save::kCompletedFrames), 600u);
  EXPECT_EQ(guest::Read32(save::kGamesOfFewPlays), 1u);

  SetIdentity(17);
  SetWord(kNotices, 0);
  CallCdecl(sub_0003B7C0, {Port(), 2});
  EXPECT_EQ(Word(kNotices), 0x01);
  EXPECT_EQ(guest::Read32(kOptionsB + options_b::kCompletedIdentities), (1u << 5) | (1u << 17));

  // Exactly 1 play, up to 5 and 6 or more go to different counters; zero and negative plays fall
  // in the middle one because the count is signed.
  const struct {
    int16_t plays;
    uint32_t counter;
  } tallies[] = {{1, save::kGamesOfOnePlay},
                 {0, save::kGamesOfFewPlays},
                 {-3, save::kGamesOfFewPlays},
                 {5, save::kGamesOfFewPlays},
                 {6, save::kGamesOfManyPlays}};
  for (const auto& t : tallies) {
    SetHalf(Port() + port::kPlays, t.plays);
    const uint32_t before = guest::Read32(t.counter);
    SetWord(kNotices, 0x3);
    SetWord(save::kDirty, 0);
    CallCdecl(sub_0003B7C0, {Port(), 3});
    EXPECT_EQ(guest::Read32(t.counter), before + 1) << t.plays;
    EXPECT_EQ(Word(kNotices), 0x3) << "kind 3 leaves the notices";
    EXPECT_EQ(Word(save::kDirty), 1);
  }
  EXPECT_EQ(guest::Read32(save::kGamesCompleted), 2u) << "kind 3 completes nothing";
}

TEST_F(StatisticsTest, GameEndsClearNoticesByModeAndKindUnlessPending) {
  const struct {
    int32_t mode;
    uint32_t kind;
    bool clears;
  } cases[] = {{2, 0, true}, {2, 1, true},  {5, 0, true}, {5, 1, false},
               {6, 1, true}, {6, 2, false}, {7, 0, false}};
  for (const auto& c : cases) {
    SetWord(kMode, c.mode);
    SetWord(kNotices, 0x8);
    // The test does not set the number of plays, so the sum of both counters is watched instead of
    // one. It is read anew per case, because the second call below may tally too.
    const uint32_t tallied =
        guest::Read32(save::kGamesOfOnePlay) + guest::Read32(save::kGamesOfFewPlays);
    CallCdecl(sub_0003B7C0, {Port(), c.kind});
    EXPECT_EQ(Word(kNotices), c.clears ? 0 : 0x8) << c.mode << " " << c.kind;
    const bool tallies = c.mode == 2 && c.kind == 1;
    EXPECT_EQ(guest::Read32(save::kGamesOfOnePlay) + guest::Read32(save::kGamesOfFewPlays),
              tallied + (tallies ? 1 : 0));
    // 0x48 is the 0x8 from before plus the pending bit 0x40, which by itself keeps the notices
    // from being cleared.
    SetWord(kNotices, 0x48);
    CallCdecl(sub_0003B7C0, {Port(), c.kind});
    EXPECT_EQ(Word(kNotices), 0x48) << "a pending notice stays";
  }
}

TEST_F(StatisticsTest, StageAccountingCountsEveryPortAndClearsItsFrames) {
  // Three ports are prepared but just two counted, so port 2 shows that the loop stops at
  // kPortCount.
  SetWord(kPortCount, 2);
  for (uint32_t p = 0; p < 3; ++p) {
    SetHalf(PortRecord(p) + port::kIdentity, static_cast<int16_t>(7 + p));
    SetWord(PortRecord(p) + port::kPlayFrames, 10);
    guest::Write8(PortRecord(p), 0x41);
  }
  EXPECT_EQ(CallCdecl(sub_00040C60), 0xFFFFFFFFu);
  for (uint32_t p = 0; p < 2; ++p) {
    EXPECT_EQ(Stat(7 + p, stats::kInPlay), 1);
    EXPECT_EQ(Word(PortRecord(p) + port::kPlayFrames), 0);
    // 0x41 becomes 0x01: bit 0x40 is dropped and the other bits stay.
    EXPECT_EQ(guest::Read8(PortRecord(p)), 0x01);
  }
  EXPECT_EQ(Stat(9, stats::kInPlay), 0);
  EXPECT_EQ(Word(PortRecord(2) + port::kPlayFrames), 10);
}

}  // namespace
