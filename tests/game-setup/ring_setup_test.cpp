// The ring selection screen's set-up over recording stand-ins for the task,
// the ring layout and the item placement.
#include "tests/game-setup/ring_fakes.h"
#include "tests/game-setup/screen_fixture.h"

using namespace match_setup;
namespace rs = ring_menu::state;
namespace results = ring_menu::results;
using ring_fakes::g_trace;
using setup_screens_test::ScreenTest;

namespace {

// The three blocks lie 0x400 bytes apart, so the offsets used below, up to kGeometry + 388, never
// reach into the next block.
constexpr uint32_t kScreen = 0x9A0000, kGeometry = 0x9A0400, kTask = 0x9A0800;
constexpr uint32_t kListA = 0x14D918, kListB = 0x14D948, kRememberedA = 0x14D9BC;

class RingSetupTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ring_fakes::Reset();
    ring_fakes::g_task = kTask;
    // List B: code i at index i + 2 for i = 1..16, the random slot at 0.
    guest::Write32(kListB, 0);
    guest::Write32(kListB + 4, 0x1000 | 20);
    // Index i holds i - 1, so code 1 sits at index 2 and code 11 at index 12. The shift keeps a
    // cursor (an index) distinguishable from a remembered code in the checks.
    for (uint32_t i = 2; i < 19; ++i) guest::Write32(kListB + 4 * i, i - 1);
    // The codes run from 30 to 40, so a remembered 33 is found at index 3 and a remembered 0 is
    // found nowhere.
    for (uint32_t i = 0; i < 11; ++i) guest::Write32(kListA + 4 * i, 30 + i);
    // The negative value makes the next set-up count as the first use and seed the remembered
    // choices. Tests that want their own choices to survive overwrite this word first.
    SetWord(kRememberedA, -1);
    for (uint32_t p = 0; p < 4; ++p) {
      // Each seed differs from its neighbours, so a copy from the wrong row or column shows. Port
      // 1's ninth word is 10 * 1 + 8 + 1 = 19, the value the first test looks for at kMultiPick +
      // 36 + 32.
      for (uint32_t k = 0; k < 9; ++k)
        SetWord(0x144208 + 36 * p + 4 * k, static_cast<int32_t>(10 * p + k + 1));
      // Seed variants, one per port: 0 for port 0 and 1 for the others. The same half word is
      // expected in a port's single toggle and in its multi-pick toggles.
      SetHalf(0x144298 + 2 * p, static_cast<int32_t>(p == 0 ? 0 : 1));
    }
    // The fill covers offsets 328 to 391. Words the set-up writes lose the pattern, and the word
    // at 388 must still show it.
    guest::Fill(kGeometry + 328, 0x77, 64);
  }
  // A deciding port needs both the active flag and the playing state. A port given the flag alone
  // takes part without deciding, which the test of the kinds relies on.
  void Play(uint32_t p, uint16_t flags = port_flag::kActive) {
    SetFlags(p, flags);
    SetState(p, kPlaying);
  }
  void SetUpScreen() { EXPECT_EQ(CallCdecl(sub_00069220, {kScreen, kGeometry, 9}), 0u); }
  static int32_t At(uint32_t field, uint32_t p = 0) { return ScreenWord(kScreen, field, p); }
};

TEST_F(RingSetupTest, TheFirstUseSeedsTheRememberedChoicesAndBuildsTheScreen) {
  Play(0);
  Play(1);
  SetWord(kStageCounter, 4);
  SetUpScreen();
  EXPECT_EQ(Word(kRememberedA), 0);
  EXPECT_EQ(Word(results::kDirect + 4), 11);
  EXPECT_EQ(Word(results::kToggle + 4), 1);
  EXPECT_EQ(Word(results::kMultiPick + 36 + 32), 19);
  EXPECT_EQ(Word(results::kMultiToggle + 36 + 32), 1);
  EXPECT_EQ(Word(results::kMultiToggle + 32), 0);
  EXPECT_EQ(At(rs::kCursor, 0), 2);   // item 1
  EXPECT_EQ(At(rs::kCursor, 1), 12);  // item 11
  EXPECT_EQ(At(rs::kEntryCount), 19);
  EXPECT_EQ(At(rs::kCurrentPage), 1);  // 0 nowhere in list A: the first visible from 1
  EXPECT_EQ(guest::Read32(kScreen), screen_flag::kSetUp | screen_flag::kCancelAllowed);
  EXPECT_EQ(g_trace, (std::vector<std::string>{"task 5 68CB0 74", "ring layout",
                                               "placement 9A0000 9A0400 9"}));
  // Offset 8 is expected to be 0, which the frame-by-frame tests see become 1 after the start. The
  // next two words hand over the screen and the geometry.
  EXPECT_EQ(Word(kTask + 8), 0);
  EXPECT_EQ(guest::Read32(kTask + 12), kScreen);
  EXPECT_EQ(guest::Read32(kTask + 16), kGeometry);
  EXPECT_EQ(Word(kGeometry + 328), 0);
  EXPECT_EQ(Word(kGeometry + 336), 4);
  EXPECT_EQ(Word(kGeometry + 384), 0);
  EXPECT_EQ(Word(kGeometry + 388), 0x77777777);
  EXPECT_EQ(Word(0x9A5F3C), 1);
}

TEST_F(RingSetupTest, CursorsComeFromTheRememberedItems) {
  // Port 0 needs its decision here: for an undecided port the remembered 5 would be reset to 0, as
  // port 2 shows in the next test, and the first case would fail.
  Play(0, port_flag::kActive | port_flag::kPickConfirmed);
  Play(1);
  SetWord(kRememberedA, 33);
  struct Case {
    int32_t remembered, cursor;
  };
  // 7 is looked up and found at index 8. 20 is in the list but carries the 0x1000 bit, and 99 is
  // absent, so both give 0. 5 gives cursor 5 although the list has that code at index 6, so it
  // does not come from the search.
  for (const Case& c : {Case{5, 5}, Case{20, 0}, Case{7, 8}, Case{99, 0}}) {
    SetWord(results::kDirect, c.remembered);
    SetUpScreen();
    EXPECT_EQ(At(rs::kCursor, 0), c.cursor) << c.remembered;
  }
  EXPECT_EQ(At(rs::kCurrentPage), 3);
}

// Ports 0 and 1 both hold a drawn 9, but just port 0 is confirmed, so it keeps 9 while port 1
// falls back to 0. Ports 2 and 3 do not play, yet their remembered words are tidied as well.
TEST_F(RingSetupTest, ADrawnCodeStaysRememberedOnlyWhileThePortKeepsItsDecision) {
  SetWord(kRememberedA, 0);
  Play(0, port_flag::kActive | port_flag::kPickConfirmed);
  Play(1);
  SetWord(results::kRandom, 9);
  SetWord(results::kRandom + 4, 9);
  SetWord(results::kDirect + 8, 5);  // port 2: the fixed code, undecided
  SetWord(results::kToggle + 8, 0);
  // Port 3's second pick is the hidden form of code 5. It is expected to become 0, and its variant
  // the seed value 1.
  SetWord(results::kMultiPick + 36 * 3 + 4, 0x1005);
  SetUpScreen();
  EXPECT_EQ(Word(results::kDirect), 9);
  EXPECT_EQ(Word(results::kDirect + 4), 0);
  EXPECT_EQ(Word(results::kDirect + 8), 0);
  EXPECT_EQ(Word(results::kToggle + 8), 1);  // the seed variant
  EXPECT_EQ(Word(results::kMultiPick + 36 * 3 + 4), 0);
  EXPECT_EQ(Word(results::kMultiToggle + 36 * 3 + 4), 1);
  EXPECT_EQ(At(rs::kHold, 0), kConfirmed);
  EXPECT_EQ(At(rs::kDrivingPort), 0);
}

TEST_F(RingSetupTest, ModeTwoAfterTheFirstStageLocksTheScreen) {
  Play(0);
  SetWord(kMode, 2);
  SetWord(kStageCounter, 1);
  // With stray bits already present, the exact comparison below proves that the flags word is
  // assigned as a whole, not merged with its old content.
  guest::Write32(kScreen, 0xFF);
  SetUpScreen();
  EXPECT_EQ(guest::Read32(kScreen), screen_flag::kSetUp | screen_flag::kLocked);
}

TEST_F(RingSetupTest, KindsFollowTheModeAndThePortState) {
  SetWord(kRememberedA, 0);
  Play(0);
  SetFlags(1, port_flag::kActive);
  SetWord(kOpponentVariant, 1);
  struct Case {
    int32_t mode, deciding, other, other_variant;
  };
  // Port 1's own variant is 0 and the opponent variant is 1, so the expected toggle tells which
  // source was used: the opponent's in modes 3 and 8, the port's own in modes 4, 7 and 9.
  SetWord(results::kToggle + 4, 0);
  for (const Case& c : {Case{3, 1, 2, 1}, Case{4, 1, 6, 0}, Case{7, 1, 10, 0}, Case{8, 0x11, 2, 1},
                        Case{9, 0x41, 0x42, 0}}) {
    SetWord(kMode, c.mode);
    SetUpScreen();
    EXPECT_EQ(At(rs::kParticipation, 0), c.deciding) << c.mode;
    EXPECT_EQ(At(rs::kParticipation, 1), c.other) << c.mode;
    EXPECT_EQ(At(rs::kToggle, 1), c.other_variant) << c.mode;
  }
}

TEST_F(RingSetupTest, WithoutATaskNoTaskDataIsWrittenAndTheRestGoesOn) {
  ring_fakes::g_task = 0;
  Play(0);
  // The 20 bytes include the words at 8, 12 and 16 that a successful start fills in, so an
  // unwanted write would break the pattern.
  guest::Fill(kTask, 0x99, 20);
  SetUpScreen();
  EXPECT_EQ(guest::Read32(kTask + 8), 0x99999999u);
  EXPECT_EQ(g_trace.size(), 3u);
  EXPECT_EQ(Word(kGeometry + 328), 0);
}

TEST_F(RingSetupTest, ThePortLoopEntryGoesOnFromTheGivenPort) {
  SetWord(kRememberedA, 0);
  Play(0, port_flag::kActive | port_flag::kPickConfirmed);
  Play(1);
  // 77 is a value the set-up does not produce here, so it survives only if the loop really starts
  // at port 1, the index passed in esi.
  SetScreenWord(kScreen, rs::kParticipation, 0, 77);
  CallCdecl(sub_000695F7, {kScreen, kGeometry, 9}, {.esi = 1});
  EXPECT_EQ(At(rs::kParticipation, 0), 77);
  EXPECT_EQ(At(rs::kParticipation, 1), 1);
  EXPECT_EQ(g_trace.size(), 3u);

  SetWord(results::kRandom, 4);
  SetWord(results::kRandom + 4, 4);
  SetWord(results::kDirect + 4, 3);
  // This entry lies in an earlier loop over the remembered codes. Port 0 is confirmed with a drawn
  // 4, so a visit would have put 4 in its word; the 0 shows it was passed over. The later loop
  // still starts at port 0, which replaces the 77 with 1.
  CallCdecl(sub_0006934D, {kScreen, kGeometry, 9}, {.esi = 1});
  EXPECT_EQ(Word(results::kDirect), 0);  // port 0 passed over
  EXPECT_EQ(Word(results::kDirect + 4), 0);
  EXPECT_EQ(At(rs::kParticipation, 0), 1);
}

}  // namespace
