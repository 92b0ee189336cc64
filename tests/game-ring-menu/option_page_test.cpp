// The option page: the page step, the value changes, the page slide and the
// line refresh.
#include "game/match_setup/neighbours.h"
#include "game/sound/requests.h"
#include "tests/game-ring-menu/ring_fixture.h"

// Drives the option page through its step, sub_00068600, and also calls the value change
// sub_00068310 and the line refresh sub_00067980 directly. The step reads the pad of the driving
// port: vertical input moves the line cursor, horizontal input changes what the current line
// stands for, and a confirm tries to accept the current page. It returns 1 when the page is
// accepted and 0 otherwise. The tests follow each action through the view and state words, the
// menu sounds and the broadcasts.
GUEST_DECLARE(00067980);
GUEST_DECLARE(00067A80);
GUEST_DECLARE(00068310);
GUEST_DECLARE(00068600);

namespace ring_test {
namespace {

class OptionPageTest : public RingTest {
 protected:
  void SetUp() override {
    RingTest::SetUp();
    WriteTable(0x685D0, {0x6837D, 0x683DD, 0x6852D, 0x68570});
    WriteTable(0x685E0, {0x6842B, 0x68450, 0x68475, 0x6849A, 0x684BE, 0x684E3, 0x68508});
    // Every mode offers lines 0, 1, 2 and 4 through table 0x1442C8.
    for (uint32_t m = 0; m < 12; ++m) guest::Write32(0x5F024 + 4 * m, 0x5F001);
    WriteTable(0x1442C8, {1, 1, 1, 0, 1});
    WriteTable(0x5F6C8, {0x5F103, 0x5F2AD, 0x5F510, 0x5F6BE});
    // Display items 1 to 3 take the first three blocks and items 4 to 20 share the last one.
    for (uint32_t i = 0; i < 20; ++i) guest::Write8(0x5F6F4 + i, i < 3 ? i : 3);
    SetS(state::kDrivingPort, 1);
  }
  // Writes the pad record of port 1, which works because SetUp makes port 1 the driving port; the
  // two must stay the same. Both words are replaced on each call, so a press does not carry over
  // into the next step.
  static void Pad(uint32_t repeat, uint32_t pressed = 0) {
    const uint32_t at = match_setup::kPadStates + match_setup::kPadStateSize * 1;
    guest::Write32(at + match_setup::pad::kRepeat, repeat);
    guest::Write32(at + match_setup::pad::kPressed, pressed);
  }
  // The 0x55 in eax differs from both results, so a 0 or 1 that comes back was set by the routine
  // and is not left over from entry.
  uint32_t PageStep() { return CallCdecl(sub_00068600, {state()}, {.eax = 0x55, .ecx = view()}); }
  void Change(int32_t d) {
    CallCdecl(sub_00068310, {view()}, {.eax = state(), .edi = static_cast<uint32_t>(d)});
  }
  static int16_t Share(uint32_t p) {
    return static_cast<int16_t>(
        guest::Read16(match_setup::PortRecord(p) + match_setup::port::kPercentage));
  }
};

TEST_F(OptionPageTest, HeldAxesExcludeEachOther) {
  // One vertical and one horizontal direction are held together, and neither may act.
  Pad(0x10001 | 0x40004);
  EXPECT_EQ(PageStep(), 0u);
  EXPECT_EQ(V(view::kOptionLine), 0);
  EXPECT_TRUE(MenuSounds().empty());
  EXPECT_TRUE(g_broadcasts.empty());

  Pad(0x20002);  // down alone
  PageStep();
  EXPECT_EQ(V(view::kOptionLine), 1);
  EXPECT_EQ(MenuSounds(), (std::vector<Sound>{{7, 0}}));
  ASSERT_EQ(g_broadcasts.size(), 1u);
  EXPECT_EQ(g_broadcasts[0].kind, 10u);
  EXPECT_EQ(V(view::kCounters + 8), 4);

  Pad(0x80008);  // right on line 1: the next visible page
  // Page 1 is hidden, so the move to the right passes over it and ends on page 2.
  guest::Write32(image::kPageArray + 4, 1 | kEntryHidden);
  EXPECT_EQ(PageStep(), 0u);
  EXPECT_EQ(S(state::kCurrentPage), 2);
  EXPECT_EQ(V(view::kCounters + 8), 20) << "the page slide's countdown";
  EXPECT_EQ(g_broadcasts.back().kind, 6u);
  EXPECT_NE(guest::Read32(view() + view::kLayout) & 0x2000, 0u);
}

TEST_F(OptionPageTest, TheBalanceStaysInRangeAndTheSharesSumTo200) {
  SetV(view::kOptionLine, 2);
  guest::Write32(image::kBalance, 6);
  // From 6 the first step reaches 7 and the other two must stay there, because the balance stops
  // at its ends and does not wrap.
  for (int i = 0; i < 3; ++i) Change(+1);
  EXPECT_EQ(Int(image::kBalance), 7);
  EXPECT_EQ(Share(0), 130);
  EXPECT_EQ(Share(0) + Share(1), 200);
  // Six steps bring the balance from 7 to 1 and three more push against the lower end. The sum is
  // checked after each step, so one share can't change without the other.
  for (int i = 0; i < 9; ++i) {
    Change(-1);
    EXPECT_EQ(Share(0) + Share(1), 200);
  }
  EXPECT_EQ(Int(image::kBalance), 1);
  EXPECT_EQ(Share(0), 70);
}

TEST_F(OptionPageTest, SetUpValuesWrapThroughTheirRanges) {
  SetV(view::kOptionLine, 3);
  std::vector<int32_t> seen;
  for (int i = 0; i < 6; ++i) {
    Change(+1);
    seen.push_back(Int(kSetupChoice));
  }
  // The choice has five values, 0 to 4, so the fifth step wraps to 0. It stands at 1 after the
  // sixth, and two steps down then pass 0 and end at 4.
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 4, 0, 1}));
  Change(-1);
  Change(-1);
  EXPECT_EQ(Int(kSetupChoice), 4);

  SetV(view::kOptionLine, 4);
  guest::Write32(kPickLimit, 5);
  Change(+1);
  // The pick limit runs from 1 to 5 and wraps without passing through 0, unlike the set-up choice.
  EXPECT_EQ(Int(kPickLimit), 1);
  Change(-1);
  EXPECT_EQ(Int(kPickLimit), 5);
  const uint32_t right = Item(view::kOptionMarker1);
  // The mask covers two channel bits, and either one is enough to pass.
  EXPECT_NE(guest::Read32(right + ui::field::kChannels) & 0x24, 0u) << "the marker pulses";
}

TEST_F(OptionPageTest, ConfirmingEndsThePageUnlessTheAcceptanceIsRefused) {
  guest::Write32(view() + view::kLayout, layout::kForward);
  SetS(state::kCurrentPage, 3);
  guest::Write32(image::kPageArray + 12, 3 | kEntryHidden);
  Pad(0, 0x10);
  EXPECT_EQ(PageStep(), 0u);
  // The acceptance refuses with its own sound, and the page step once more.
  EXPECT_EQ(MenuSounds(), (std::vector<Sound>{{sound::kRefuse, 0}, {sound::kRefuse, 0}}));
  EXPECT_EQ(S(state::kAcceptedPages), 0);

  // Sound requests pile up, so the two refusals have to be cleared before the accepted confirm is
  // compared with a list of one.
  game::sound::ClearRequests();
  guest::Write32(image::kPageArray + 12, 3);
  SetV(view::kOptionLine, 2);
  EXPECT_EQ(PageStep(), 1u);
  // Acceptance also puts the line cursor back from 2 to 0, so the page starts at its first line
  // next time.
  EXPECT_EQ(V(view::kOptionLine), 0);
  EXPECT_EQ(guest::Read32(match_setup::kSceneSelection), 3u);
  EXPECT_EQ(MenuSounds(), (std::vector<Sound>{{sound::kConfirm, 0}}));
  EXPECT_TRUE(IsHidden(Item(view::kOptionMarker0)));

  Pad(0x40004, 0x10);
  SetV(view::kOptionLine, 0);
  EXPECT_EQ(PageStep(), 0u) << "a confirm with a horizontal move is ignored";
}

TEST_F(OptionPageTest, TheRefreshPlacesTheMarkersBesideTheLine) {
  SetV(view::kOptionLine, 2);
  for (uint32_t m : {view::kOptionMarker0, view::kOptionMarker1}) {
    guest::Write32(Item(m) + ui::field::kHeight, 24);
    // Both markers start hidden so that the refresh itself has to show them.
    guest::Write32(Item(m) + ui::field::kFlags, ui::flag::kHidden);
  }
  CallCdecl(sub_00067980, {state(), 0}, {.edx = view()});
  EXPECT_EQ(ScreenY(Item(view::kOptionMarker0)), (24 + 8) * 2 + 194 - 12);
  EXPECT_FALSE(IsHidden(Item(view::kOptionMarker1)));
  EXPECT_EQ(guest::Read32(Item(view::kOptionLines + 8) + ui::field::kTargetColour), 0xFF8020FFu);
  EXPECT_EQ(guest::Read32(Item(view::kOptionLines + 4) + ui::field::kTargetColour), 0x808080FFu);
  EXPECT_EQ(guest::Read32(Item(view::kOptionLines + 12) + ui::field::kTargetColour), 0u)
      << "line 3 is not offered";
}

}  // namespace
}  // namespace ring_test
