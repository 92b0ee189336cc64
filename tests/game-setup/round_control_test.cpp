// Round control's record, the match-flow program start and the posted
// event, over recording stand-ins for the program start and the broadcast.
#include "tests/game-setup/ring_fakes.h"
#include "tests/game-setup/screen_fixture.h"

using namespace match_setup;
using ring_fakes::g_trace;
using ring_fakes::Matching;
using setup_screens_test::ScreenTest;

// The round task, recorded.
extern "C" void sub_0004FBB0(X86Context& ctx, uint8_t*) {
  // Two 8-digit hex words plus the text take fewer than 30 characters, so 48 leaves room.
  char line[48];
  std::snprintf(line, sizeof line, "round task %X %X", guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  g_trace.emplace_back(line);
  // An arbitrary answer that the initialising routine is expected to hand back unchanged.
  ctx.eax = 0x4F;
  guest::Return(ctx);
}

namespace {

constexpr uint32_t kRecord = 0x9A0000;
// These bits share one hex digit of the flags word, the one the first test masks out with
// 0xFF0FFFFF so that it compares the port bits alone.
constexpr uint32_t kDeciding = 0x100000, kUncounted = 0x200000, kSticky = 0x400000;

// Each test sets mode, port and option words, rebuilds the record at kRecord and reads the result
// back from it.
class RoundControlTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    guest::Fill(kRecord, 0, 64);  // the round record keeps its sticky bit for good
    ring_fakes::Reset();
    // Index 1 and index 6 hold the same address, so those two values take the same branch.
    WriteTable(0x49F08, {0x49E8F, 0x49E98, 0x49EA1, 0x49EA6, 0x49EAF, 0x49EB8, 0x49E98});
    SetWord(kTimeSetting, 1);
  }
  uint32_t Flags() { return guest::Read32(kRecord); }
  int32_t Limit() { return Word(kRecord + 16); }
  // The second argument matters by being zero or not: 0 sets the sticky bit, and the default of 1
  // leaves it as it is.
  void Rebuild(uint32_t v = 1) { EXPECT_EQ(CallCdecl(sub_00049D40, {kRecord, v}), 0u); }
};

TEST_F(RoundControlTest, TheFlagsNameThePlayingPorts) {
  struct Case {
    int16_t s0, s1;
    int32_t mode;
    uint32_t flags;
  };
  // State 2 counts as playing. Both ports, port 0 alone, port 1 alone and neither give four
  // different patterns; mode 7 gives the pattern for neither even when both play.
  for (const Case& c : {Case{2, 2, 3, 0x40060}, Case{2, 0, 3, 0x10020}, Case{0, 2, 3, 0x20040},
                        Case{0, 0, 3, 0x80000}, Case{2, 2, 7, 0x80000}}) {
    SetState(0, c.s0);
    SetState(1, c.s1);
    SetWord(kMode, c.mode);
    Rebuild();
    EXPECT_EQ(Flags() & 0xFF0FFFFF, c.flags) << c.s0 << c.s1 << " " << c.mode;
  }
}

TEST_F(RoundControlTest, TheDecidingRoundFollowsTheRoundSetting) {
  struct Case {
    int32_t setting, counter;
    uint32_t round_flags;
  };
  // With setting 2 the counter has to reach 2 before the round decides. With setting 1 it decides
  // at 0 already and still at 5. A counter of -1 marks the round uncounted in place of deciding.
  for (const Case& c : {Case{2, 0, 0}, Case{2, 1, 0}, Case{2, 2, kDeciding}, Case{1, 0, kDeciding},
                        Case{1, 5, kDeciding}, Case{1, -1, kUncounted}}) {
    SetWord(kPicksPerPort, c.setting);
    SetWord(kRecord + 24, c.counter);
    Rebuild();
    EXPECT_EQ(Flags() & (kDeciding | kUncounted), c.round_flags) << c.setting << " " << c.counter;
  }
}

TEST_F(RoundControlTest, TheTimeLimitComesFromTheSettingTheModeAndTheOptions) {
  // This option bit has effect only together with the switch: setting 1 gives 3600 with the switch
  // off and -1 with it on in modes 3 and 5, while mode 6 keeps 3600.
  guest::Write8(kRoundOptionBits, 0x20);
  struct Case {
    int32_t mode, setting, on, before, limit;
  };
  for (const Case& c : {Case{3, 0, 0, 0, 1200}, Case{3, 3, 0, 0, 5400}, Case{3, 5, 0, 0, -1},
                        Case{3, 7, 0, 77, 77}, Case{3, 1, 1, 0, -1}, Case{5, 1, 0, 0, 3600},
                        Case{5, 1, 1, 0, -1}, Case{6, 1, 1, 0, 3600}}) {
    SetWord(kMode, c.mode);
    SetWord(kTimeSetting, c.setting);
    SetWord(kOptionSwitch, c.on);
    // The previous limit is planted because setting 7 writes none: 77 has to come out as it went
    // in.
    SetWord(kRecord + 16, c.before);
    Rebuild();
    EXPECT_EQ(Limit(), c.limit) << c.mode << " " << c.setting << " " << c.on;
  }
}

TEST_F(RoundControlTest, AZeroValueSetsTheStickyBitForGood) {
  // The three rebuilds use the same record, since the point is that a later non-zero value does
  // not clear the bit.
  Rebuild(1);
  EXPECT_EQ(Flags() & kSticky, 0u);
  Rebuild(0);
  EXPECT_EQ(Flags() & kSticky, kSticky);
  Rebuild(1);
  EXPECT_EQ(Flags() & kSticky, kSticky);
}

TEST_F(RoundControlTest, TheLevelIsAdjustedAndCopied) {
  SetState(0, kPlaying);
  SetWord(kSelectionModulus, 8);
  // The level is read through kStageEntry, which is pointed at this entry below; in mode 2 it
  // replaces the 10 in kDifficulty.
  SetHalf(SequenceEntry(PortRecord(0), 0) + entry::kLevel, 100);
  guest::Write32(kStageEntry, SequenceEntry(PortRecord(0), 0));
  SetWord(kMode, 2);
  SetWord(kDifficulty, 10);
  SetWord(kRoundCopyA, 44);
  Rebuild();
  EXPECT_EQ(Word(kDifficulty), 100);
  EXPECT_EQ(Word(kRecord + 28), 100);
  EXPECT_EQ(Word(kRecord + 32), 44);

  // Switch and option bit 0x2 together raise the level to 255. In mode 4 the record's copy is not
  // refreshed, so it still holds the 100 from the first rebuild.
  SetWord(kOptionSwitch, 1);
  guest::Write8(kRoundOptionBits, 0x2);
  SetWord(kMode, 4);
  Rebuild();
  EXPECT_EQ(Word(kDifficulty), 255);
  EXPECT_EQ(Word(kRecord + 28), 100);  // mode 4 keeps the old copy
}

TEST_F(RoundControlTest, InitialisingStartsTheRoundTask) {
  // Covers the record up to and including the word at 48, so the zeros expected at 4 and 48 must
  // have been written.
  guest::Fill(kRecord, 0x55, 52);
  SetWord(kMode, 9);
  SetWord(kRoundNumber, -1);
  SetWord(kStageCounter, 6);
  SetWord(kRoundCopyB, 12);
  EXPECT_EQ(CallCdecl(sub_00049F30, {kRecord, 3}), 0x4Fu);
  EXPECT_EQ(g_trace, (std::vector<std::string>{"round task 9A0000 3"}));
  EXPECT_EQ(Word(kRecord + 4), 0);
  EXPECT_EQ(Word(kRecord + 20), 6);
  EXPECT_EQ(Word(kRecord + 24), -1);
  EXPECT_EQ(Word(kRecord + 36), 3);
  EXPECT_EQ(Word(kRecord + 40), 12);
  EXPECT_EQ(Word(kRecord + 48), 0);
  // The flags are rebuilt as part of initialising: the -1 copied from kRoundNumber already shows
  // up as the uncounted bit.
  EXPECT_EQ(Flags() & kUncounted, kUncounted);
}

TEST_F(RoundControlTest, TheFlowProgramRunsOnceWhenItStarts) {
  ring_fakes::g_program = 0x9A7000;
  CallCdecl(sub_00049FA0);
  EXPECT_EQ(g_trace, (std::vector<std::string>{"program 142A0C 3 0", "run once 9A7000"}));
  EXPECT_EQ(Word(kFlags) & 0x80, 0x80);
  // The second call finds no program, so it must stop after the attempt and not run a task at
  // address 0.
  g_trace.clear();
  ring_fakes::g_program = 0;
  CallCdecl(sub_00049FA0);
  EXPECT_EQ(g_trace, (std::vector<std::string>{"program 142A0C 3 0"}));
}

TEST_F(RoundControlTest, AnEventIsPostedWithItsNumber) {
  EXPECT_EQ(CallCdecl(sub_00049FD0, {14}), 0x33u);
  // The number 14 appears as E because the trace prints it in hex; code and port are both -1, so
  // the event names neither.
  EXPECT_EQ(Matching("broadcast"),
            (std::vector<std::string>{"broadcast 4000 param E code -1 port -1"}));
}

}  // namespace
