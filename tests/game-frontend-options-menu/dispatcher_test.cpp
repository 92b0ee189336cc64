// The options screen's dispatcher: the delay, the sub-states' steps with
// their registers, the controller settings' wait, and the controller
// settings' opening and closing.
#include "game/frontend/options/option_pages.h"
#include "tests/game-frontend-options-menu/menu_fixture.h"

namespace menu_test {
namespace {

// Checks how the options dispatcher shares out a frame and what opening and closing the controller
// settings do. A frame first counts down the record's delay; after that the sub-state in the page
// word picks the step to run through a table in guest memory. Pages are recorders that note their
// registers, while sub-state 2 waits on the UI page word until the controller settings end. The
// last two tests call the opening and closing routine directly, with its action in eax and the
// record in ecx.
constexpr uint32_t kUiPage = 0x9BFB9C;

class DispatcherTest : public MenuTest {
 protected:
  static uint32_t Panel(uint32_t s) { return At(s, page::kPanel); }
};

// The frame that brings the delay to 0 still does nothing else. With a delay of 2 the cursor stays
// on row 2 for two frames, and the third takes the up step to row 1.
TEST_F(DispatcherTest, TheDelayIsCountedFirst) {
  const uint32_t s = OptionsScreen(2);
  guest::Write32(s + page::kCountdown, 2);
  Pads(0x10001, 0x100);
  EXPECT_EQ(Frame(s), 1u);
  EXPECT_EQ(Frame(s), 1u);
  EXPECT_EQ(At(s, page::kCountdown), 0u);
  EXPECT_EQ(At(s, page::kCursorRow), 2u);
  EXPECT_EQ(Frame(s), 1u);
  EXPECT_EQ(At(s, page::kCursorRow), 1u);
}

TEST_F(DispatcherTest, PagesRunWithTheirRegistersAndSubStatesAboveFiveAnswerOne) {
  struct Case {
    uint32_t sub_state, address;
    bool record_in_eax;
  };
  // Sub-state 3 takes the record in eax and the argument in edi; the others take the argument in
  // eax and the record in ecx. A recorded call holds the address, eax, ecx and edi in that order.
  for (const Case c : {Case{1, 0x86510, false}, Case{3, 0x867E0, true}, Case{4, 0x86C40, false},
                       Case{5, 0x86EA0, false}}) {
    Heard().pages.clear();
    const uint32_t s = OptionsScreen();
    guest::Write32(s + page::kPage, c.sub_state);
    EXPECT_EQ(Frame(s, 0x77), 1u);
    ASSERT_EQ(Heard().pages.size(), 1u) << c.sub_state;
    const auto& call = Heard().pages[0];
    EXPECT_EQ(call[0], c.address);
    if (c.record_in_eax) {
      EXPECT_EQ(call[1], s);
      EXPECT_EQ(call[3], 0x77u);
    } else {
      EXPECT_EQ(call[1], 0x77u);
      EXPECT_EQ(call[2], s);
    }
  }
  Heard().pages.clear();
  // The value with the top bit set shows that the range check is unsigned: as a signed number it
  // would pass as below six. The pads carry a step and presses that would move the cursor if a
  // step ran.
  for (uint32_t sub_state : {6u, 9u, 0x80000000u}) {
    const uint32_t s = OptionsScreen();
    guest::Write32(s + page::kPage, sub_state);
    Pads(0x10001, 0x220);
    EXPECT_EQ(Frame(s), 1u);
    EXPECT_EQ(At(s, page::kCursorRow), 1u);
  }
  EXPECT_TRUE(Heard().pages.empty());
  EXPECT_TRUE(Recorded().sounds.empty());
}

TEST_F(DispatcherTest, APageAnsweringZeroBringsTheDrumBack) {
  // A page's 0 is passed on as the frame's answer, and the dispatcher sets the delay at 160 to 20
  // and broadcasts event 5.
  Heard().page_result = 0;
  const uint32_t s = OptionsScreen();
  guest::Write32(s + page::kPage, 1);
  EXPECT_EQ(Frame(s), 0u);
  EXPECT_EQ(At(s, 160), 20u);
  EXPECT_EQ(Seen().broadcast_parameters, (std::vector<uint32_t>{5}));
}

TEST_F(DispatcherTest, ASubStateNamingNoBodyRunsThroughTheIndirectCall) {
  // The lambda captures nothing, so the arguments go through a static, emptied first in case the
  // test is repeated.
  static std::vector<uint32_t> s_args;
  s_args.clear();
  RegisterGuest(0x51240, [](X86Context& ctx, uint8_t*) {
    s_args = {guest::Arg(ctx, 0), guest::Arg(ctx, 1)};
    ctx.eax = 3;
    guest::Return(ctx);
  });
  // Slot 4 of the sub-state table now names an address the dispatcher has no body for. The call
  // gets the record and the argument on the stack, and its answer of 3 comes back unchanged.
  guest::Write32(0x88D5C + 4 * 4, 0x51240);
  const uint32_t s = OptionsScreen();
  guest::Write32(s + page::kPage, 4);
  EXPECT_EQ(Frame(s, 9), 3u);
  EXPECT_EQ(s_args, (std::vector<uint32_t>{s, 9}));
}

TEST_F(DispatcherTest, WhileTheControllerSettingsRunNothingIsReadUntilTheyEnd) {
  const uint32_t s = OptionsScreen();
  guest::Write32(s + page::kPage, 2);
  guest::Write32(s + page::kCursorRow, 5);
  // Zero means the controller settings are still running. Row 5 is a marker: it must survive the
  // wait and turn into 2, the controller settings' entry, once the word becomes nonzero.
  guest::Write32(kUiPage, 0);
  Pads(0x10001, 0x330);
  for (int f = 0; f < 3; ++f) EXPECT_EQ(Frame(s), 1u);
  EXPECT_EQ(At(s, page::kPage), 2u);
  EXPECT_EQ(At(s, page::kCursorRow), 5u);
  EXPECT_TRUE(Recorded().sounds.empty());
  EXPECT_TRUE(Seen().broadcasts.empty());

  guest::Write32(kUiPage, 1);
  EXPECT_EQ(Frame(s), 1u);
  EXPECT_EQ(At(s, page::kPage), 0u);
  EXPECT_EQ(At(s, page::kCursorRow), 2u);
  EXPECT_EQ(F(Panel(s), field::kTargetColour), 128u);
  EXPECT_EQ(F(Panel(s), field::kFadeFrames), 20u);
  EXPECT_EQ(F(Panel(s), field::kChannels) & 4, 4u);
  EXPECT_EQ(At(s, 160), 20u);
  EXPECT_EQ(Seen().broadcasts.back(), 0x100000u);
  EXPECT_EQ(Seen().broadcast_parameters.back(), 12u);
  // The menu page slid back in with entry 2 highlighted.
  EXPECT_EQ(F(At(s, page::kMenuRows + 8), field::kColour), kOrange);
  EXPECT_FALSE(Hidden(At(s, page::kMenuRows + 8)));
}

TEST_F(DispatcherTest, OpeningTheControllerSettingsStartsTheirProgram) {
  // The started program's task points at its banks through the word at 24. Opening clears the bank
  // word at 104 and must leave its neighbour at 100 alone, hence the two different values.
  const uint32_t task = Take(64), banks = Take(400);
  guest::Write32(task + 24, banks);
  guest::Write32(banks + 104, 0x1234);
  guest::Write32(banks + 100, 0x5678);
  Heard().program_task = task;
  guest::Write32(kUiPage, 1);
  const uint32_t s = OptionsScreen();
  guest::Write32(Panel(s) + field::kTargetColour, 0x99);
  guest::Write32(At(s, page::kMenuRows + 4) + field::kHeight, 18);
  EXPECT_EQ(CallCdecl(sub_000871B0, {}, {.eax = 1, .ecx = s}), 0u);
  EXPECT_EQ(guest::Read32(kUiPage), 0u);
  EXPECT_EQ(Heard().program_starts, (std::vector<std::vector<uint32_t>>{{0x147978, 5, 0}}));
  EXPECT_EQ(guest::Read32(banks + 104), 0u);
  EXPECT_EQ(guest::Read32(banks + 100), 0x5678u);
  EXPECT_EQ(F(Panel(s), field::kTargetColour), 0u);
  EXPECT_EQ(F(Panel(s), field::kFadeFrames), 20u);
  EXPECT_EQ(At(s, 160), 20u);
  EXPECT_EQ(Seen().broadcast_parameters, (std::vector<uint32_t>{12}));
  // The menu page left.
  EXPECT_LT(static_cast<int32_t>(F(At(s, page::kMenuRows + 4), field::kTargetY)), 0);

  // No task: nothing is written through it.
  Heard().program_task = 0;
  EXPECT_EQ(CallCdecl(sub_000871B0, {}, {.eax = 1, .ecx = s}), 0u);
  EXPECT_EQ(Heard().program_starts.size(), 2u);
}

TEST_F(DispatcherTest, ClosingFadesThePanelAndOtherActionsOnlyWait) {
  const uint32_t s = OptionsScreen();
  EXPECT_EQ(CallCdecl(sub_000871B0, {}, {.eax = 0, .ecx = s}), 0u);
  EXPECT_EQ(F(Panel(s), field::kTargetColour), 128u);
  EXPECT_EQ(F(Panel(s), field::kChannels) & 4, 4u);
  EXPECT_TRUE(Heard().program_starts.empty());

  // A fresh record with a marker colour shows that action 2 touches neither the panel nor the UI
  // page word. It still sets the delay of 20 and broadcasts event 12, so the list holds one 12
  // from each call.
  const uint32_t t = OptionsScreen();
  guest::Write32(Panel(t) + field::kTargetColour, 0x99);
  guest::Write32(kUiPage, 1);
  EXPECT_EQ(CallCdecl(sub_000871B0, {}, {.eax = 2, .ecx = t}), 0u);
  EXPECT_EQ(F(Panel(t), field::kTargetColour), 0x99u);
  EXPECT_EQ(F(Panel(t), field::kChannels), 0u);
  EXPECT_EQ(guest::Read32(kUiPage), 1u);
  EXPECT_EQ(At(t, 160), 20u);
  EXPECT_EQ(Seen().broadcast_parameters, (std::vector<uint32_t>{12, 12}));
}

}  // namespace
}  // namespace menu_test
