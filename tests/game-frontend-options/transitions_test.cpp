/*
 * Runs the three page transition routines on records in guest memory and checks the element fields
 * they leave behind. Each test builds a record with Screen, sends an action through Run, then
 * follows the record's element pointers to read positions, targets, colours and hidden state.
 * Action 1 opens a page, 0 closes it, and 2 stands in for other values. The closing checks reuse a
 * record that was just opened, because part of what they expect is left over from the opening.
 */
#include "game/frontend/options/page_widgets.h"
#include "tests/game-frontend-options/options_fixture.h"

GUEST_DECLARE(00080B10);
GUEST_DECLARE(00080D00);
GUEST_DECLARE(00080F40);

namespace options_test {
namespace {

class TransitionsTest : public OptionsTest {
 protected:
  // The action goes in EAX and the record in ESI, with nothing on the stack. The countdown of 20
  // is checked here because it holds for all three actions, so the tests need only look at
  // elements.
  void Run(X86Function fn, uint32_t record, uint32_t eax) {
    EXPECT_EQ(CallCdecl(fn, {}, {.eax = eax, .esi = record}), 0u);
    EXPECT_EQ(At(record, page::kCountdown), 20u);
  }
  static uint32_t Row(uint32_t record, uint32_t first, uint32_t r) {
    return At(record, first + 4 * r);
  }
};

TEST_F(TransitionsTest, AnyOtherActionOnlySetsTheCountdown) {
  for (X86Function fn : {sub_00080B10, sub_00080D00, sub_00080F40}) {
    const uint32_t s = Screen(1, 1);
    Run(fn, s, 2);
    for (uint32_t o = page::kMenuRows; o <= page::kHelpB; o += 4) {
      const uint32_t e = At(s, o);
      // ORing the three fields lets one comparison fail if a bit is set in any of them.
      EXPECT_EQ(F(e, field::kChannels) | F(e, field::kFlags) | F(e, field::kTargetY), 0u) << o;
    }
  }
}

TEST_F(TransitionsTest, OpeningSharedPagesHidesLeftoversAndMarksOnlyTheCursorRow) {
  for (X86Function fn : {sub_00080D00, sub_00080F40}) {
    const uint32_t s = Screen(fn == sub_00080D00 ? 1 : 3, 0);
    // A non-zero colour in each slot lets the last loop tell a row that was cleared to 0 from one
    // that was never written.
    for (uint32_t r = 0; r < page::kRowSlots; ++r)
      guest::Write32(Row(s, page::kRows, r) + field::kColour, 0x11223344);
    Run(fn, s, 1);
    const uint32_t rows = fn == sub_00080D00 ? 7 : 8;
    EXPECT_FALSE(Hidden(Row(s, page::kRows, 0)));
    EXPECT_EQ(F(Row(s, page::kRows, 0), field::kColour), kTitleBlue);
    EXPECT_EQ(F(Row(s, page::kRows, 0), field::kY), Fixed(568));
    EXPECT_EQ(F(Row(s, page::kRows, 0), field::kTargetY), Fixed(48));  // the value texts' place
    for (uint32_t r = 1; r <= rows; ++r) {
      const uint32_t e = Row(s, page::kRows, r);
      EXPECT_FALSE(Hidden(e)) << r;
      EXPECT_EQ(F(e, field::kColour), kGrey) << r;
      EXPECT_EQ(F(e, field::kY), Fixed(552));
      EXPECT_EQ(F(e, field::kChannels), 0x2000000u);
      EXPECT_EQ(F(e, field::kMoveFrames), 20u);
    }
    EXPECT_EQ(F(Row(s, page::kRows, 1), field::kTargetY),
              fn == sub_00080D00 ? Fixed(87) : Fixed(82));
    // Rows are evenly spaced: 39 apart on the first page, so row 7 lands at 87 + 234 = 321, and 34
    // apart on the second, so row 8 lands at 82 + 238 = 320.
    EXPECT_EQ(F(Row(s, page::kRows, rows), field::kTargetY),
              fn == sub_00080D00 ? Fixed(87 + 39 * 6) : Fixed(320));
    for (uint32_t r = rows + 1; r < page::kRowSlots; ++r) {
      EXPECT_TRUE(Hidden(Row(s, page::kRows, r))) << r;
      EXPECT_EQ(F(Row(s, page::kRows, r), field::kColour), 0u) << r;
    }
  }
}

TEST_F(TransitionsTest, MenuPageSlidesFromAboveAndShowsItsHelp) {
  // Help words are 8 bytes apart per cursor row, so this one belongs to row 4, the cursor set
  // below.
  guest::Write32(0x95DEAC + 8 * 4, 0x4321);
  const uint32_t s = Screen(0, 4);
  Run(sub_00080B10, s, 1);
  const uint32_t title = Row(s, page::kMenuRows, 0);
  EXPECT_EQ(F(title, field::kY), static_cast<uint32_t>(Fixed(-88)));
  EXPECT_EQ(F(title, field::kWidth), 22u);
  for (uint32_t f = 1; f <= 6; ++f) {
    const uint32_t e = Row(s, page::kMenuRows, f);
    EXPECT_EQ(F(e, field::kTargetY), Fixed(92 + 44 * static_cast<int32_t>(f - 1)));
    EXPECT_EQ(F(e, field::kColour), f == 4 ? kOrange : kGrey);
  }
  EXPECT_EQ(F(At(s, page::kHelpA), field::kText), 0x4321u);
  EXPECT_FALSE(Hidden(At(s, page::kHelpA)));

  // Moving the rows first shows that closing takes the target X from where a row is now, not from
  // its opening layout.
  for (uint32_t f = 0; f <= 6; ++f)
    guest::Write32(Row(s, page::kMenuRows, f) + field::kX, Fixed(40));
  Run(sub_00080B10, s, 0);
  EXPECT_EQ(F(title, field::kTargetY), static_cast<uint32_t>(Fixed(-88)));
  EXPECT_EQ(F(Row(s, page::kMenuRows, 6), field::kTargetY), static_cast<uint32_t>(Fixed(-72)));
  EXPECT_EQ(F(Row(s, page::kMenuRows, 6), field::kTargetX), Fixed(40));
}

TEST_F(TransitionsTest, ClosingLeavesBelowTheScreen) {
  const uint32_t s = Screen(3, 2);
  Run(sub_00080F40, s, 1);
  // X is moved to 7 so the two routines can be told apart: this one keeps the old target of 32,
  // while the other copies the current X.
  for (uint32_t r = 0; r <= 8; ++r) guest::Write32(Row(s, page::kRows, r) + field::kX, Fixed(7));
  Run(sub_00080F40, s, 0);
  for (uint32_t r = 1; r <= 8; ++r) {
    const uint32_t e = Row(s, page::kRows, r);
    EXPECT_EQ(F(e, field::kTargetY), Fixed(4 * 18 + 480));
    EXPECT_EQ(F(e, field::kTargetX), Fixed(32));  // kept from the opening
  }
  const uint32_t t = Screen(1, 2);
  Run(sub_00080D00, t, 1);
  guest::Write32(Row(t, page::kRows, 3) + field::kX, Fixed(7));
  Run(sub_00080D00, t, 0);
  EXPECT_EQ(F(Row(t, page::kRows, 3), field::kTargetX), Fixed(7));
  EXPECT_EQ(F(Row(t, page::kRows, 0), field::kTargetY), Fixed(4 * 22 + 480));
}

}  // namespace
}  // namespace options_test
