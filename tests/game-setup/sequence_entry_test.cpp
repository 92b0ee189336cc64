// The current stage entry, the level word, advancing, and the selection
// step's variant bits and mode-2 rebuild.
#include <numeric>

#include "game/pads/pad_words.h"
#include "tests/game-setup/screen_fixture.h"

using namespace match_setup;
using setup_screens_test::ScreenTest;

namespace {

// Base addresses of the records of ports 0 and 1, 0x170 bytes apart. Raw offsets such as kP0 + 226
// count from them.
constexpr uint32_t kP0 = 0x9C1984, kP1 = 0x9C1AF4;

// Port 0 is playing a list of length 8. Entry i carries codes 10 + i and 30 + i and level 16 * i,
// so a published value tells which entry it came from. Sixteen entries are filled, past the
// length, so that a missing wrap would show: entry 9 holds 19, not 11.
class EntryTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    SetState(0, kPlaying);
    SetWord(kSelectionModulus, 8);
    for (int i = 0; i < 16; ++i) {
      const uint32_t e = SequenceEntry(kP0, i);
      SetHalf(e + entry::kFirstCode, 10 + i);
      SetHalf(e + entry::kSecondCode, 30 + i);
      SetHalf(e + entry::kLevel, 16 * i);
    }
  }
  static void SetProgress(uint32_t record, int32_t progress) {
    SetHalf(record + port::kSelection, progress);
  }
  void MakeCurrent(int32_t progress) {
    SetProgress(kP0, progress);
    CallCdecl(sub_0005C760);
  }
};

TEST_F(EntryTest, ProgressBeyondTheListWrapsAndPublishesTheEntry) {
  // 9 mod 8 picks entry 1, hence codes 11 and 31, while the counter keeps the unwrapped 9.
  MakeCurrent(9);
  EXPECT_EQ(guest::Read32(kStageEntry), SequenceEntry(kP0, 1));
  EXPECT_EQ(Word(kStageCounter), 9);
  EXPECT_EQ(Word(kSceneSelection), 11);
  EXPECT_EQ(Word(kOpponentIdentity), 31);
}

TEST_F(EntryTest, PortOneDecidesBeforePortZeroAndNoDecidingPortPublishesNothing) {
  SetState(1, kPlaying);
  // No entry in port 0's list holds 77, so reading it back proves that port 1's record was used
  // although both ports are playing.
  SetHalf(SequenceEntry(kP1, 2) + entry::kFirstCode, 77);
  SetProgress(kP1, 2);
  CallCdecl(sub_0005C760);
  EXPECT_EQ(Word(kSceneSelection), 77);

  SetState(0, kOut);
  SetState(1, kHeld);
  // Neither kOut nor kHeld lets a port decide. The marker must survive both the publishing call
  // and the advance, which returns 1 here without setting a phase flag.
  guest::Write32(kStageEntry, 0x1234);
  CallCdecl(sub_0005C760);
  EXPECT_EQ(guest::Read32(kStageEntry), 0x1234u);
  EXPECT_EQ(CallCdecl(sub_0005D5A0), 1u);
  EXPECT_EQ(guest::Read32(kStageEntry), 0x1234u);
  EXPECT_EQ(Word(kPhaseFlags), 0);
}

TEST_F(EntryTest, TheLevelIsTheEntryLevelOrTwelveTimesProgressInModeFive) {
  MakeCurrent(3);
  EXPECT_EQ(CallCdecl(sub_0005C7D0), 48u);
  EXPECT_EQ(Word(kDifficulty), 48);

  SetWord(kMode, 5);
  struct Case {
    int32_t progress, stored;
    uint32_t eax;
  };
  // 12 * 22 = 264 is stored as 255, yet eax still returns 264. A counter of -1 gives 0 in both
  // places.
  for (const Case& c : {Case{21, 252, 252}, Case{22, 255, 264}, Case{-1, 0, 0}}) {
    SetWord(kStageCounter, c.progress);
    EXPECT_EQ(CallCdecl(sub_0005C7D0), c.eax) << c.progress;
    EXPECT_EQ(Word(kDifficulty), c.stored) << c.progress;
  }
}

TEST_F(EntryTest, TheAdjustmentKeepsTheLevelInsideTheEntrysBand) {
  // c is the current entry's level, v the difficulty word before the call and keep the second
  // argument. With keep zero the result lies between c and c + 31; with keep set, or bit 0x100 in
  // v, the lower bound drops to c - 50. For v = 0x128 the low byte is 40, which c = 100 lifts to
  // 50.
  struct Case {
    int32_t mode, c, v;
    uint32_t keep;
    int32_t want;
  };
  const Case cases[] = {
      {3, 100, 60, 0, 100},                         // raised to the entry level
      {3, 100, 60, 1, 60},                          // kept: up to 50 below
      {3, 100, 40, 1, 50},                          // but no further
      {3, 100, 0x128, 0, 50},                       // bit 0x100 keeps the low byte like keep
      {3, 100, 200, 0, 131},                        // never above c + 31
      {3, 250, 0x2FF, 0, 255},                      // nor above 255
      {7, 100, 0, 0, 255},     {5, 100, 0, 0, 36},  // 12 x progress 3
  };
  // Publishing writes the stage counter too, so the 3 has to be set afterwards. Entry 0 stays
  // current, and the loop edits its level in place.
  MakeCurrent(0);
  SetWord(kStageCounter, 3);
  for (const Case& c : cases) {
    SetWord(kMode, c.mode);
    SetHalf(SequenceEntry(kP0, 0) + entry::kLevel, c.c);
    SetWord(kDifficulty, c.v);
    CallCdecl(sub_0005C820, {0, c.keep});
    EXPECT_EQ(Word(kDifficulty), c.want) << c.mode << " " << c.c << " " << c.v << " " << c.keep;
  }
}

TEST_F(EntryTest, AdvancingMakesTheNextEntryCurrentOrFinishes) {
  SetWord(kPhase, 1);
  MakeCurrent(2);
  EXPECT_EQ(CallCdecl(sub_0005D5A0), 0u);
  EXPECT_EQ(Half(kP0 + port::kSelection), 3);
  EXPECT_EQ(guest::Read32(kStageEntry), SequenceEntry(kP0, 3));

  // The marks are read from the entry being left: the advance returns 1, sets bit 4 and keeps
  // progress at 3.
  guest::Write32(SequenceEntry(kP0, 3), entry::kLastMarks);
  EXPECT_EQ(CallCdecl(sub_0005D5A0), 1u);
  EXPECT_EQ(Word(kPhaseFlags) & 4, 4);
  EXPECT_EQ(Half(kP0 + port::kSelection), 3);
}

TEST_F(EntryTest, ModeFiveRebuildsTheLongListAfterAClosingEntry) {
  SetWord(kPhase, 1);
  SetWord(kMode, 5);
  MakeCurrent(1);
  // Leaving a closing entry in mode 5 builds the sixteen-entry list in the same record and carries
  // on at entry 2. Entry 15 held 25 before, so finding 10 there proves the rebuild.
  guest::Write32(SequenceEntry(kP0, 1), entry::kClosing);
  EXPECT_EQ(CallCdecl(sub_0005D5A0), 0u);
  EXPECT_EQ(Word(kSelectionModulus), 16);
  EXPECT_EQ(Half(SequenceEntry(kP0, 15) + entry::kFirstCode), 10);  // the long list's closing
  EXPECT_EQ(guest::Read32(kStageEntry), SequenceEntry(kP0, 2));
}

TEST_F(EntryTest, ModeTwosLateRouteChangesTheFifthStage) {
  SetWord(kPhase, 1);
  SetWord(kMode, 2);
  MakeCurrent(3);
  // The step from entry 3 reaches entry 4, whose second code is at record offset 226 and level at
  // 228. With all conditions met, code 34 becomes 9 and the level goes from 64 to 80. The identity
  // word shows 9 too, so the change comes before publishing.
  SetWord(kP0 + 80, 4);
  SetHalf(kP0 + port::kPlays, 1);
  guest::Write8(kLateRouteBits, 0x08);
  EXPECT_EQ(CallCdecl(sub_0005D5A0), 0u);
  EXPECT_EQ(Half(kP0 + 226), 9);
  EXPECT_EQ(Half(kP0 + 228), 64 + 16);
  EXPECT_EQ(Word(kOpponentIdentity), 9);

  // One condition short: unchanged.
  SetHalf(kP0 + 226, 34);
  // The first advance left progress at 4, so it has to go back to 3 to repeat the step.
  MakeCurrent(3);
  SetWord(kP0 + 80, 3);
  CallCdecl(sub_0005D5A0);
  EXPECT_EQ(Half(kP0 + 226), 34);
}

TEST_F(EntryTest, VariantBitsFollowTheHeldButtonsAndTheSwitch) {
  guest::Write8(kDefaultVariants, 0x5);  // 0x10 | 0x40
  guest::Write8(kHeldVariants, 0x7);
  struct Case {
    int32_t mode;
    uint32_t held;
    int32_t on;
    uint32_t want;
  };
  // The high four bits of the options are rewritten and the low 3 is kept. Without buttons the
  // defaults give 0x50, or nothing when the switch is off. 0x4000 gives 0x10, 0x8000 gives 0x20
  // and both give 0x40. Buttons held with the switch off, and modes 4 and 7, leave 0xF3 alone.
  const Case cases[] = {
      {3, 0, 1, 0x53},      {3, 0, 0, 0x03},      {3, 0x4000, 1, 0x13}, {3, 0x8000, 1, 0x23},
      {3, 0xC000, 1, 0x43}, {3, 0xC000, 0, 0xF3}, {4, 0, 1, 0xF3},      {7, 0x4000, 1, 0xF3},
  };
  SetHalf(kP0 + port::kNumber, 1);
  for (const Case& c : cases) {
    SetWord(kMode, c.mode);
    SetWord(kOptionSwitch, c.on);
    guest::Write32(pads::PlayerState(1) + pads::word::kHeld, c.held);
    guest::Write32(kP0 + port::kOptions, 0xF3);
    CallCdecl(sub_0005C8F0, {kP0, 0});
    EXPECT_EQ(guest::Read32(kP0 + port::kOptions), c.want)
        << c.mode << " " << c.held << " " << c.on;
  }
}

// In mode 2 sub_0005C8F0 rebuilds the list, choosing its cases through tables in guest memory, so
// the fixture writes both the code arrays and those tables.
class RebuildTest : public EntryTest {
 protected:
  void SetUp() override {
    EntryTest::SetUp();
    SetWord(kMode, 2);
    std::vector<int16_t> v(12);
    std::iota(v.begin(), v.end(), 100);
    Halves(codes::kFirstA, std::vector<int16_t>(v.begin(), v.begin() + 7));
    Halves(codes::kFirstB, std::vector<int16_t>(v.begin(), v.begin() + 8));
    std::iota(v.begin(), v.end(), 300);
    Halves(codes::kSecondA, v);
    std::iota(v.begin(), v.end(), 500);
    Halves(0x14D69C, std::vector<int16_t>(v.begin(), v.begin() + 11));
    WriteTable(0x5CF44, {0x5CA26, 0x5CA6A, 0x5CAAA, 0x5CAF7});
    WriteTable(0x5CF64, {0x5CBEF, 0x5CC5D, 0x5CCCD, 0x5CD3D, 0x5CDAD, 0x5CE06, 0x5CE3B, 0x5CE8A});
    // The chosen code indexes this byte table, and the byte picks a case from the address table
    // before it. The four addresses from 0x5CF44 end just below 0x5CF54, which is code 1's byte,
    // so the base is one lower. Code 0 has no byte of its own and takes the default.
    guest::Write8(0x5CF53 + 3, 2);  // code 3: first codes end 8, 10
    guest::Write8(0x5CF83 + 3, 1);  // second codes from 0x14D69C, last 17
    guest::Write8(0x5CF53 + 4, 1);
    guest::Write8(0x5CF83 + 4, 6);
  }
  static int16_t Code(int i, uint32_t field) { return Half(SequenceEntry(kP0, i) + field); }
};

TEST_F(RebuildTest, TheChosenCodeSelectsTheListsThroughTheImageTablesAndLevelsStay) {
  SetHalf(kP0 + port::kIdentity, 3);
  CallCdecl(sub_0005C8F0, {kP0, 0});
  EXPECT_EQ(Code(7, entry::kFirstCode), 10);
  EXPECT_EQ(Code(6, entry::kFirstCode), 8);
  EXPECT_EQ(Code(0, entry::kFirstCode), Half(codes::kFirstA));
  EXPECT_EQ(Code(6, entry::kSecondCode), 7);
  EXPECT_EQ(Code(7, entry::kSecondCode), 17);
  EXPECT_EQ(Code(2, entry::kSecondCode), Half(0x14D69C + 4));
  // Offset 20 is element 10, the last of the eleven codes in this array.
  EXPECT_EQ(Word(kP0 + kSpareCode), Half(0x14D69C + 20));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Code(i, entry::kLevel), 16 * i) << i;
  EXPECT_EQ(guest::Read32(SequenceEntry(kP0, 7)) & entry::kLastMarks, entry::kLastMarks);
  // The deciding port's entry is current again.
  EXPECT_EQ(guest::Read32(kStageEntry), SequenceEntry(kP0, 0));
}

TEST_F(RebuildTest, UnlistedCodesTakeTheDefaultCases) {
  SetHalf(kP0 + port::kIdentity, 0);
  CallCdecl(sub_0005C8F0, {kP0, 0});
  EXPECT_EQ(Code(7, entry::kFirstCode), 9);
  EXPECT_EQ(Code(6, entry::kFirstCode), 8);
  EXPECT_EQ(Code(6, entry::kSecondCode), 7);
  EXPECT_EQ(Code(7, entry::kSecondCode), 4);
  EXPECT_EQ(Word(kP0 + kSpareCode), Half(codes::kSecondA + 22));
}

TEST_F(RebuildTest, TheSecondEntryFinishesCaseSixsLoopFromEbx) {
  for (int i = 0; i < 8; ++i) SetHalf(SequenceEntry(kP0, i) + entry::kSecondCode, -1);
  // ebx is the loop index at this entry point. Starting at 5 leaves entry 4 at -1 and fills entry
  // 5 from element 5; the closing codes and the publishing still follow.
  ctx().ebx = 5;
  CallCdecl(sub_0005CE1A, {kP0, 0});
  EXPECT_EQ(Code(4, entry::kSecondCode), -1);
  EXPECT_EQ(Code(5, entry::kSecondCode), Half(codes::kSecondA + 10));
  EXPECT_EQ(Code(6, entry::kSecondCode), 7);
  EXPECT_EQ(Code(7, entry::kSecondCode), 15);
  EXPECT_EQ(guest::Read32(kStageEntry), SequenceEntry(kP0, 0));
}

uint32_t s_stranger_runs = 0;
void Stranger(X86Context& ctx, uint8_t*) {
  ++s_stranger_runs;
  guest::Return(ctx);
}

TEST_F(RebuildTest, AnEntryNamingNoBodyRunsThroughTheIndirectCall) {
  s_stranger_runs = 0;
  RegisterGuest(0x123450, Stranger);
  // Code 4's byte is 6, so this is the slot it reaches. The new address leads to the registered
  // routine instead of a case body.
  WriteTable(0x5CF64 + 4 * 6, {0x123450});
  SetHalf(kP0 + port::kIdentity, 4);
  guest::Write32(kStageEntry, 0);
  CallCdecl(sub_0005C8F0, {kP0, 0});
  EXPECT_EQ(s_stranger_runs, 1u);
  EXPECT_EQ(guest::Read32(kStageEntry), 0u);  // the rest of the routine did not run
}

}  // namespace
