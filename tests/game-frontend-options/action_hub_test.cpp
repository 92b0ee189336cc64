/*
 * Drives the cursor-action routine at 0007FE80 and checks the two things it leaves behind: the
 * sounds the fakes recorded and the state of the arrow elements. Act passes the action in edx with
 * the screen in ecx, or the controller menu in eax, and the port on the stack. The expected
 * positions depend on the selector tables and zero-filled elements that the fixture builds before
 * each test. The last test enters the routine part-way instead, so it has to supply the registers
 * itself.
 */
#include "game/frontend/options/page_widgets.h"
#include "game/match_setup/setup_block.h"
#include "tests/game-frontend-options/options_fixture.h"

GUEST_DECLARE(0007FE80);
// These seven entries lie inside the controller page's handling of rows without values. They
// expect the menu in edx and the port as the stack argument.
GUEST_DECLARE(000800E1);
GUEST_DECLARE(000800E4);
GUEST_DECLARE(000800E7);
GUEST_DECLARE(000800ED);
GUEST_DECLARE(000800F4);
GUEST_DECLARE(000800FB);
GUEST_DECLARE(000800FD);

namespace options_test {
namespace {

using Sound = std::vector<int32_t>;
// Each sound is the four stack words in the order the fake stores them, so the vectors compare
// whole calls, and their order within an action matters too.
const Sound kMove{768, 7, 0x7F00, 0}, kStep{768, 8, 0x7F00, 0}, kStopPreview{771, -1, 0x7F00, 0};

class ActionHubTest : public OptionsTest {
 protected:
  // Sounds are cleared first, so Sounds() afterwards holds what this one action played. Element
  // changes are not undone and carry over to the next Act on the same record.
  void Act(uint32_t screen, uint32_t action, uint32_t menu = 0, uint32_t port = 0) {
    Recorded().sounds.clear();
    EXPECT_EQ(CallCdecl(sub_0007FE80, {port}, {.eax = menu, .ecx = screen, .edx = action}), 0u);
  }
  static std::vector<Sound> Sounds() { return Recorded().sounds; }
  static uint32_t Left(uint32_t s) { return At(s, page::kLeftArrow); }
  static uint32_t Right(uint32_t s) { return At(s, page::kRightArrow); }
};

TEST_F(ActionHubTest, VolumeStepsWhitenTheBlockedArrowAndSilenceAStepPastTheLimit) {
  const uint32_t s = Screen(3, 1);
  // A step sounds when the volume differs from its previous value. Going from 1 to 0 plays kStep
  // and whitens the left arrow, as 0 is the lower limit. With both at 0 below, the step was
  // blocked and just the preview is stopped.
  guest::Write32(kPreviousVolumeA, 1);
  SetWord16(work::kVolumeA, 0);
  Act(s, 3);
  EXPECT_EQ(Sounds(), (std::vector<Sound>{kStopPreview, kStep}));
  EXPECT_EQ(F(Left(s), field::kColour), kWhite);
  EXPECT_EQ(F(Left(s), field::kChannels), 0u);  // white, not pulsing
  EXPECT_EQ(F(Right(s), field::kColour), kOrange);
  EXPECT_EQ(guest::Read32(kArrowLimitWord), 0u);
  guest::Write32(kPreviousVolumeA, 0);
  Act(s, 3);
  EXPECT_EQ(Sounds(), std::vector<Sound>{kStopPreview});
  EXPECT_EQ(F(Left(s), field::kColour), kWhite);

  // Volume B stepped right onto 100.
  guest::Write32(s + page::kCursorRow, 2);
  // From 99 to 100 is a real step, so it sounds, but it lands on the upper limit and the right
  // arrow turns white.
  guest::Write32(kPreviousVolumeB, 99);
  SetWord16(work::kVolumeB, 100);
  Act(s, 4);
  EXPECT_EQ(Sounds(), (std::vector<Sound>{kStopPreview, kStep}));
  EXPECT_EQ(F(Right(s), field::kColour), kWhite);
  EXPECT_EQ(F(Left(s), field::kColour), kOrange);

  // Moving onto a volume of 100 shows the arrows with the right one white.
  Act(s, 2);
  EXPECT_EQ(Sounds(), (std::vector<Sound>{kStopPreview, kMove}));
  EXPECT_EQ(F(Right(s), field::kColour), kWhite);
  EXPECT_EQ(F(Left(s), field::kY), Fixed(48 + 34 * 2));
}

TEST_F(ActionHubTest, UnlockRowsSpreadOverTheVisibleCount) {
  guest::Write32(match_setup::kOptionsB + 40, 0x3FFF);
  struct Case {
    int16_t count;
    int32_t spacing;
  };
  // The spacing is 312 divided by the count with the fraction dropped: 312 / 11 = 28 and 312 / 3 =
  // 104. A count of 0 gives the full 312 instead of a division by zero. Row 3 thus lands at 132,
  // 360 and 984.
  for (const Case& c : {Case{11, 28}, Case{3, 104}, Case{0, 312}}) {
    const uint32_t s = Screen(9, 3);
    SetWord16(work::kUnlockRows, c.count);
    Act(s, 2);
    EXPECT_EQ(F(Left(s), field::kY), Fixed(48 + c.spacing * 3)) << c.count;
    EXPECT_EQ(Sounds(), std::vector<Sound>{kMove});
  }
  // Locked groups below the row move it up.
  guest::Write32(match_setup::kOptionsB + 40, 0x3FFF & ~0x7u & ~0x38u);
  SetWord16(work::kUnlockRows, 11);
  const uint32_t s = Screen(9, 4);
  Act(s, 2);
  // The mask clears bits 0 to 5, two groups of three. Row 4 therefore moves up two places, to 48 +
  // 28 * 2 = 104.
  EXPECT_EQ(F(Left(s), field::kY), Fixed(48 + 28 * 2));
}

TEST_F(ActionHubTest, ValueRowsSoundAndMoveTheArrowsOtherRowsHideThem) {
  const uint32_t s = Screen(1, 2);
  Act(s, 2);
  EXPECT_EQ(Sounds(), std::vector<Sound>{kMove});
  EXPECT_EQ(F(Left(s), field::kY), Fixed(48 + 39 * 2));
  EXPECT_FALSE(Hidden(Left(s)));
  Act(s, 3);
  EXPECT_EQ(Sounds(), std::vector<Sound>{kStep});
  // Action 5 below also leaves the sounds empty, but it writes the target Y, where action 2 set
  // the Y itself: 48 + 39 * 2 = 126.
  EXPECT_EQ(F(Left(s), field::kChannels), 0x24u);
  Act(s, 5);
  EXPECT_EQ(F(Left(s), field::kTargetY), Fixed(48 + 39 * 2));
  EXPECT_EQ(Sounds(), std::vector<Sound>{});

  // Row 7 takes the other-row path, whose table covers actions 1 to 4. Action 5 must fall through
  // without touching the flags, while action 1 hides the arrows silently.
  guest::Write32(s + page::kCursorRow, 7);
  const uint32_t before = F(Left(s), field::kFlags);
  Act(s, 5);  // outside the other-row table
  EXPECT_EQ(F(Left(s), field::kFlags), before);
  EXPECT_EQ(Sounds(), std::vector<Sound>{});
  Act(s, 1);
  EXPECT_TRUE(Hidden(Left(s)));
  EXPECT_EQ(Sounds(), std::vector<Sound>{});
  guest::Write32(s + page::kCursorRow, 6);
  Act(s, 2);
  EXPECT_EQ(Sounds(), std::vector<Sound>{kMove});
}

TEST_F(ActionHubTest, TheMenuPageOnlySoundsACursorMove) {
  const uint32_t s = Screen(0, 2);
  for (uint32_t action = 1; action <= 5; ++action) {
    Act(s, action);
    EXPECT_EQ(Sounds(), action == 2 ? std::vector<Sound>{kMove} : std::vector<Sound>{}) << action;
  }
  // New elements are zero-filled, so a shown arrow with Y still 0 proves that none of the five
  // actions touched it.
  EXPECT_FALSE(Hidden(Left(s)));
  EXPECT_EQ(F(Left(s), field::kY), 0u);
}

TEST_F(ActionHubTest, ControllerPageWorksOnThePortsArrows) {
  // Port 0 stands on row 10 and port 1 on row 9. Each port's arrow slots lie 8 bytes after the
  // previous port's, which is why the second Act may hide the pair at + 8 but not the first pair.
  const uint32_t menu = PortMenu(10, 9);
  Act(0, 4, menu, 0);
  EXPECT_EQ(Sounds(), std::vector<Sound>{kStep});
  EXPECT_EQ(F(At(menu, port_menu::kRightArrow), field::kWidth), 0u);  // doubled from 0
  EXPECT_EQ(At(menu, port_menu::kInputDelay), 4u);
  Act(0, 2, menu, 1);
  EXPECT_EQ(Sounds(), std::vector<Sound>{kMove});
  EXPECT_TRUE(Hidden(At(menu, port_menu::kLeftArrow + 8)));
  EXPECT_TRUE(Hidden(At(menu, port_menu::kRightArrow + 8)));
  EXPECT_FALSE(Hidden(At(menu, port_menu::kLeftArrow)));
}

TEST_F(ActionHubTest, ControllerOtherRowEntriesRunTheirTail) {
  struct Case {
    X86Function entry;
    uint32_t eax;
    bool sound;
  };
  // The entries differ in whether the move sound is still ahead of them; all seven end by hiding
  // port 1's arrows and leave port 0's shown.
  const Case cases[] = {{sub_000800E1, 1, true}, {sub_000800E4, 0, false}, {sub_000800E7, 2, false},
                        {sub_000800ED, 1, true}, {sub_000800F4, 9, true},  {sub_000800FB, 0, false},
                        {sub_000800FD, 0, false}};
  for (const Case& c : cases) {
    const uint32_t menu = PortMenu(0, 0);
    Recorded().sounds.clear();
    EXPECT_EQ(CallCdecl(c.entry, {1}, {.eax = c.eax, .edx = menu}), 0u);
    EXPECT_EQ(Sounds(), c.sound ? std::vector<Sound>{kMove} : std::vector<Sound>{});
    EXPECT_TRUE(Hidden(At(menu, port_menu::kLeftArrow + 8)));
    EXPECT_FALSE(Hidden(At(menu, port_menu::kLeftArrow)));
  }
  const uint32_t menu = PortMenu(0, 0);
  // At this entry eax still decides the outcome: 1 sounds and hides above, while 4 leaves the
  // arrows shown.
  CallCdecl(sub_000800E1, {1}, {.eax = 4, .edx = menu});
  EXPECT_FALSE(Hidden(At(menu, port_menu::kLeftArrow + 8)));
}

}  // namespace
}  // namespace options_test
