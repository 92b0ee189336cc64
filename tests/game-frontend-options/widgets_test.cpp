/*
 * Checks the small widgets shared by the option pages: the arrow pair, the two help lines and the
 * row colours. Arrows and Help wrap the guest calls, passing either a screen record or, for the
 * controller page, a menu with a port number. The tests then read element fields through the
 * stored pointers. Arrow tests lay the arrows out with selector 0 before pulsing or sliding them,
 * because those steps start from the laid-out position and size. One guest word carries the limit
 * state between calls and is cleared when it is read.
 */
#include "game/frontend/options/page_widgets.h"
#include "game/match_setup/setup_block.h"
#include "tests/game-frontend-options/options_fixture.h"

namespace options_test {
namespace {

class WidgetsTest : public OptionsTest {
 protected:
  // The selector chooses the step: 0 lays out, 1 hides, 2 shows, 3 and 4 pulse the left and right
  // arrow, 5 slides both in. Only the selector and port are stack arguments.
  void Arrows(uint32_t selector, uint32_t screen, uint32_t y = 0, uint32_t menu = 0,
              uint32_t port = 0) {
    CallCdecl(sub_0007F960, {selector, port}, {.eax = y, .ecx = screen, .edx = menu});
  }
  // Action 1 shows the two lines and 0 hides them. The screen or the menu is 0, depending on which
  // kind of page is tested.
  void Help(uint32_t screen, uint32_t action, uint32_t menu = 0, uint32_t port = 0) {
    CallCdecl(sub_0007F330, {menu}, {.eax = screen, .ecx = port, .edx = action});
  }
  static uint32_t Colour(uint32_t element) { return F(element, field::kColour); }
  static uint32_t Left(uint32_t s) { return At(s, page::kLeftArrow); }
  static uint32_t Right(uint32_t s) { return At(s, page::kRightArrow); }
};

TEST_F(WidgetsTest, ArrowLayoutsMirrorTheLeftArrow) {
  guest::Write32(0x95E340, 0x1234);
  struct Case {
    uint32_t page, port;
    int32_t left_x, right_x;
  };
  const Case cases[] = {{1, 0, 369, 522}, {2, 0, 146, 288}, {2, 1, 459, 612}, {3, 0, 369, 558},
                        {4, 0, 207, 558}, {5, 0, 243, 306}, {8, 0, 261, 432}, {9, 0, 387, 594}};
  for (const Case& c : cases) {
    uint32_t left, right;
    // The controller page keeps one arrow pair per port, and each port's pointers lie 8 bytes
    // after the previous port's.
    if (c.page == 2) {
      const uint32_t menu = PortMenu();
      Arrows(0, 0, 0, menu, c.port);
      left = At(menu, port_menu::kLeftArrow + 8 * c.port);
      right = At(menu, port_menu::kRightArrow + 8 * c.port);
    } else {
      const uint32_t s = Screen(c.page);
      Arrows(0, s);
      left = Left(s);
      right = Right(s);
    }
    // A negative width mirrors the arrow picture, so both sides can use the same 18-unit image.
    EXPECT_EQ(static_cast<int32_t>(F(left, field::kWidth)), -18) << c.page;
    EXPECT_EQ(F(right, field::kWidth), 18u) << c.page;
    EXPECT_EQ(F(left, field::kX), Fixed(c.left_x)) << c.page;
    EXPECT_EQ(F(right, field::kTargetX), Fixed(c.right_x)) << c.page;
    EXPECT_EQ(F(left, field::kText), c.page == 2 || c.page >= 8 ? 0x1234u : 0u) << c.page;
  }
}

TEST_F(WidgetsTest, ShowingArrowsReadsAndClearsTheLimitWord) {
  const uint32_t s = Screen(3, 1);
  // Limit 1 turns the left arrow white and limit 2 the right one. The second call below finds the
  // word already cleared, so both arrows come out orange.
  guest::Write32(kArrowLimitWord, 1);
  Arrows(2, s, Fixed(82));
  EXPECT_EQ(guest::Read32(kArrowLimitWord), 0u);
  EXPECT_EQ(Colour(Left(s)), kWhite);
  EXPECT_EQ(Colour(Right(s)), kOrange);
  EXPECT_EQ(F(Left(s), field::kY), Fixed(82));
  EXPECT_FALSE(Hidden(Right(s)));
  Arrows(2, s, Fixed(82));
  EXPECT_EQ(Colour(Left(s)), kOrange);
  EXPECT_EQ(Colour(Right(s)), kOrange);
  guest::Write32(kArrowLimitWord, 2);
  Arrows(2, s, Fixed(82));
  EXPECT_EQ(Colour(Right(s)), kWhite);
  Arrows(1, s);
  EXPECT_TRUE(Hidden(Left(s)));
  EXPECT_TRUE(Hidden(Right(s)));
}

TEST_F(WidgetsTest, APulseFlashesUnlessTheValueIsAtALimit) {
  const uint32_t s = Screen(1, 2);
  Arrows(0, s);
  // With the limit word set, the pulsed arrow only turns white: no channel starts, its width stays
  // at -18, and no input delay is set.
  guest::Write32(kArrowLimitWord, 2);
  Arrows(3, s);
  EXPECT_EQ(Colour(Left(s)), kWhite);
  EXPECT_EQ(F(Left(s), field::kWidth), static_cast<uint32_t>(-18));
  EXPECT_EQ(F(Left(s), field::kChannels), 0u);
  EXPECT_EQ(Colour(Right(s)), kOrange);
  EXPECT_EQ(guest::Read32(kArrowLimitWord), 0u);
  EXPECT_EQ(At(s, page::kInputDelay), 0u);

  Arrows(4, s);
  const uint32_t r = Right(s);
  // A pulse starts at double width in white and returns to 18 units in orange over four frames.
  // Input is held for the same four frames.
  EXPECT_EQ(F(r, field::kWidth), 36u);
  EXPECT_EQ(F(r, field::kTargetWidth), 18u);
  EXPECT_EQ(F(r, field::kTargetHeight), 18u);
  EXPECT_EQ(F(r, field::kColour), kWhite);
  EXPECT_EQ(F(r, field::kTargetColour), kOrange);
  EXPECT_EQ(F(r, field::kSizeFrames), 4u);
  EXPECT_EQ(F(r, field::kFadeFrames), 4u);
  // Two channels run together: 4 is the fade, as in the help lines, and 0x20 the size change.
  EXPECT_EQ(F(r, field::kChannels), 0x24u);
  EXPECT_EQ(At(s, page::kInputDelay), 4u);
  EXPECT_EQ(Colour(Left(s)), kOrange);

  // On the controller page the pulsing port's own delay is set.
  const uint32_t menu = PortMenu();
  Arrows(3, 0, 0, menu, 1);
  EXPECT_EQ(At(menu, port_menu::kInputDelay + 4), 4u);
  EXPECT_EQ(At(menu, port_menu::kInputDelay), 0u);
}

TEST_F(WidgetsTest, ArrowsSlideInFromTheEdgeThePageOpensFrom) {
  for (uint32_t page_number : {1u, 8u}) {
    const uint32_t s = Screen(page_number);
    Arrows(0, s);
    Arrows(5, s, Fixed(100));
    const uint32_t l = Left(s);
    // Page 8 opens from above the screen and page 1 from below it, so the arrows start at -72 or
    // 552 to travel with their rows.
    EXPECT_EQ(F(l, field::kY), page_number == 8 ? Fixed(-72) : Fixed(552));
    EXPECT_EQ(F(l, field::kTargetY), Fixed(100));
    EXPECT_EQ(F(l, field::kTargetX), F(l, field::kX));
    EXPECT_EQ(F(l, field::kMoveFrames), 20u);
    EXPECT_EQ(F(l, field::kChannels), 0x2000000u);
    EXPECT_EQ(At(s, page::kCountdown), 20u);
  }
  // A selector above 5 does nothing.
  const uint32_t s = Screen(1);
  Arrows(6, s, Fixed(100));
  EXPECT_EQ(F(Left(s), field::kTargetY), 0u);
}

TEST_F(WidgetsTest, HelpLinesFadeInTheRowsTexts) {
  // Each row has two consecutive words, one per line, so row 3 reads entries 6 and 7.
  for (uint32_t i = 0; i < 20; ++i) guest::Write32(0x95DEE8 + 4 * i, 0x500 + i);
  const uint32_t s = Screen(1, 3);
  Help(s, 1);
  const uint32_t a = At(s, page::kHelpA), b = At(s, page::kHelpB);
  EXPECT_EQ(F(a, field::kText), 0x506u);
  EXPECT_EQ(F(b, field::kText), 0x507u);
  EXPECT_EQ(F(b, field::kY), Fixed(384));
  EXPECT_EQ(F(a, field::kX), Fixed(30));
  EXPECT_EQ(F(a, field::kColour), kClearWhite);
  EXPECT_EQ(F(a, field::kTargetColour), kWhite);
  EXPECT_EQ(F(a, field::kFadeFrames), 20u);
  EXPECT_EQ(F(a, field::kChannels), 4u);
  Help(s, 0);
  EXPECT_TRUE(Hidden(a));
  EXPECT_TRUE(Hidden(b));
  // Page 4 shows nothing; page 2's hiding byte keeps them.
  const uint32_t t = Screen(4, 1);
  Help(t, 1);
  EXPECT_EQ(F(At(t, page::kHelpA), field::kText), 0u);
}

TEST_F(WidgetsTest, ControllerHelpForTheLastRowFollowsTheMode) {
  for (uint32_t i = 0; i < 4; ++i) guest::Write32(0x95E230 + 4 * i, 0x700 + i);
  for (uint32_t k = 0; k < 2; ++k) guest::Write32(0x95DF28 + 4 * (16 * 12 + k), 0x800 + k);
  // The table holds 16 words per row, two for each of eight values. Row 3 with value 5 has its
  // second line at 16 * 3 + 2 * 5 + 1.
  guest::Write32(0x95DF28 + 4 * (16 * 3 + 2 * 5 + 1), 0x900);
  struct Case {
    int32_t mode;
    uint32_t first, second;
  };
  // On row 12, modes 4 and 0 take their lines from a small separate table, while mode 2 falls back
  // to the row's ordinary entry.
  for (const Case& c : {Case{4, 0x702, 0x703}, Case{0, 0x700, 0x701}, Case{2, 0x800, 0x801}}) {
    guest::Write32(match_setup::kMode, static_cast<uint32_t>(c.mode));
    const uint32_t menu = PortMenu(12, 12);
    Help(0, 1, menu, 1);
    EXPECT_EQ(F(At(menu, port_menu::kHelpA + 8), field::kText), c.first) << c.mode;
    EXPECT_EQ(F(At(menu, port_menu::kHelpB + 8), field::kText), c.second) << c.mode;
    EXPECT_EQ(F(At(menu, port_menu::kHelpA + 8), field::kX), Fixed(338));
    EXPECT_EQ(F(At(menu, port_menu::kHelpB + 8), field::kY), Fixed(390));
  }
  // A button row's lines follow the port's value; a row past 12 shows nothing.
  SetWord16(work::Button(0, 1), 5);
  // Port 0 stands on row 3, which shows button word 1, and port 1 on row 13, one past the last row
  // with help.
  const uint32_t menu = PortMenu(3, 13);
  Help(0, 1, menu, 0);
  EXPECT_EQ(F(At(menu, port_menu::kHelpB), field::kText), 0x900u);
  Help(0, 1, menu, 1);
  EXPECT_EQ(F(At(menu, port_menu::kHelpA + 8), field::kText), 0u);
  EXPECT_TRUE(F(At(menu, port_menu::kHelpA + 8), field::kChannels) == 0);
}

uint32_t g_foreign_rows = 0;
// Stands in for a row body outside the routine. It counts its calls and returns to the guest
// caller at once, so nothing after the table jump runs.
extern "C" void ForeignRowValue(X86Context& ctx, uint8_t*) {
  ++g_foreign_rows;
  guest::Return(ctx);
}

TEST_F(WidgetsTest, APortsRowValueComesThroughTheRowTable) {
  // Bodies swapped between rows: row 3 names the body of button word 4
  // here, row 4 the body of 0.
  guest::Write32(0x7F8EC + 4 * 3, 0x7F8A0);
  guest::Write32(0x7F8EC + 4 * 6, 0x7F888);
  guest::Write32(0x7F8EC + 4 * 4, 0x7F8C0);
  guest::Write32(0x7F8EC + 4 * 0, 0x7F890);
  // Words 1 and 2 are what rows 3 and 4 would normally read. Their values differ from word 4's, so
  // a lookup that ignored the swapped table would pick the wrong line.
  SetWord16(work::Button(0, 1), 5);
  SetWord16(work::Button(0, 4), 2);
  SetWord16(work::Button(0, 2), 6);
  guest::Write32(0x95DF28 + 4 * (16 * 3 + 2 * 2 + 1), 0x902);
  guest::Write32(0x95DF28 + 4 * (16 * 4 + 1), 0x940);
  struct Case {
    uint32_t row, second;
  };
  // The table entry decides only the value; the help row stays the cursor row. Row 3 with word 4's
  // value 2 reads entry 16 * 3 + 2 * 2 + 1.
  for (const Case& c : {Case{3, 0x902}, Case{4, 0x940}}) {
    const uint32_t menu = PortMenu(c.row, 13);
    Help(0, 1, menu, 0);
    EXPECT_EQ(F(At(menu, port_menu::kHelpB), field::kText), c.second) << c.row;
  }
  // An entry outside the routine runs in place of the rest: no line shown.
  RegisterGuest(0x123450, ForeignRowValue);
  guest::Write32(0x7F8EC + 4 * 3, 0x123450);
  const uint32_t menu = PortMenu(3, 13);
  g_foreign_rows = 0;
  Help(0, 1, menu, 0);
  EXPECT_EQ(g_foreign_rows, 1u);
  EXPECT_EQ(F(At(menu, port_menu::kHelpB), field::kText), 0u);
}

TEST_F(WidgetsTest, RowColoursMarkTheCursorRowWithinThePagesRange) {
  const uint32_t s = Screen(1, 3);
  CallCdecl(sub_000809F0, {}, {.eax = s});
  // Page 1 colours rows 1 to 7 only. The title in slot 0 and the unused slot 8 must keep their
  // colour of 0.
  for (uint32_t r = 1; r < 8; ++r)
    EXPECT_EQ(F(At(s, page::kRows + 4 * r), field::kColour), r == 3 ? kOrange : kGrey) << r;
  EXPECT_EQ(F(At(s, page::kRows), field::kColour), 0u);
  EXPECT_EQ(F(At(s, page::kRows + 32), field::kColour), 0u);

  // Page 6 has no row range, so the routine must leave all its elements alone.
  const uint32_t empty = Screen(6, 0);
  CallCdecl(sub_000809F0, {}, {.eax = empty});
  for (uint32_t o = page::kMenuRows; o < page::kLeftArrow; o += 4)
    EXPECT_EQ(F(At(empty, o), field::kColour), 0u);

  const uint32_t menu = PortMenu(10, 4);
  CallCdecl(sub_000809F0, {}, {.eax = 0, .ecx = menu});
  EXPECT_EQ(F(At(menu, 4 * 10), field::kColour), kOrange);
  // Rows 9 and 10 are marked together: with the cursor on 10, row 9 turns orange as well.
  EXPECT_EQ(F(At(menu, 4 * 9), field::kColour), kOrange);
  EXPECT_EQ(F(At(menu, 4 * 4), field::kColour), kGrey);
  // Each column follows its own port's cursor, so row 4 is orange here and grey in column 0.
  EXPECT_EQ(F(At(menu, 52 + 4 * 4), field::kColour), kOrange);
  EXPECT_EQ(F(At(menu, 52 + 4 * 9), field::kColour), kGrey);
}

}  // namespace
}  // namespace options_test
