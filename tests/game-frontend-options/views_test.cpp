/*
 * Checks the three statistics views, usage, breakdown and matchup grid, against counters planted
 * in the saved statistics. Stat and Versus write the counters, a view routine is called on a page
 * 4 record, and the tests compare the formatted strings as well as the fields of the line, bar and
 * cell elements. Line, Bar and CellOf turn an index into the element address stored in the record.
 * The retarget test needs the grid laid out first, because it checks how existing cells move when
 * the subject changes.
 */
#include "game/frontend/options/records_views.h"
#include "game/match_setup/setup_block.h"
#include "tests/game-frontend-options/options_fixture.h"

namespace options_test {
namespace {

constexpr uint32_t kStats = match_setup::save::kStats;

class ViewsTest : public OptionsTest {
 protected:
  // Gives the tests 18 rows and the five extra ids unlocked; the test for locked slots sets the
  // byte back to 0.
  void SetUp() override {
    OptionsTest::SetUp();
    SetWord16(work::kRowCount, 18);
    guest::Write8(0x9BFB04, 0x1F);
  }
  static void Stat(uint32_t id, uint32_t offset, uint16_t value) {
    guest::Write16(kStats + 50 * id + offset, value);
  }
  // Each id has a 50-byte record: 14 bytes of other counters, then 18 words indexed by the
  // opposing id (14 + 2 * 18 = 50). Versus(3, 1) and Versus(1, 3) are the two sides of one
  // pairing.
  static void Versus(uint32_t id, uint32_t other, uint16_t value) {
    Stat(id, 14 + 2 * other, value);
  }
  static uint32_t Line(uint32_t record, uint32_t i) { return At(record, page::kFirstLine + 4 * i); }
  static uint32_t Bar(uint32_t record, uint32_t i) { return At(record, page::kBars + 4 * i); }
  // Cells form a grid of element pointers with 18 columns to a row, so row 1 column 4 is pointer
  // 22.
  static uint32_t CellOf(uint32_t record, uint32_t m, uint32_t c) {
    return At(record, page::kCells + 4 * (18 * m + c));
  }
};

TEST_F(ViewsTest, UsageListsSharesAndCounterPairs) {
  Stat(2, 0, 3);
  Stat(6, 0, 1);
  Stat(2, 4, 3);
  Stat(2, 6, 4);
  Stat(2, 8, 5);
  Stat(2, 10, 0);
  const uint32_t s = Screen(4);
  CallCdecl(sub_00081ED0, {s, 0});
  // Shares are of all uses: 3 of 3 + 1 gives 75.0 and 1 of 4 gives 25.0.
  EXPECT_EQ(Text(records::Line(3)), "N2 75.0");  // slot 0: the most used
  EXPECT_EQ(Text(records::CellText(0, 0)), "75.0");
  // The second counter of this pair is 0, and the text is what a divisor of 1 gives: 5 * 100 / 1 =
  // 500.0.
  EXPECT_EQ(Text(records::CellText(0, 1)), "500.0");
  EXPECT_EQ(Text(records::Line(4)), "N6 25.0");
  EXPECT_EQ(Text(records::Line(5)), "N1 0.0");  // then display-id order
  EXPECT_EQ(F(Line(s, 2), field::kColour), kWhite);
  EXPECT_EQ(F(Line(s, 4), field::kColour), kGrey);
  EXPECT_EQ(F(CellOf(s, 0, 1), field::kX), Fixed(464));
  EXPECT_EQ(F(CellOf(s, 1, 0), field::kColour), kGrey);
}

TEST_F(ViewsTest, UsageWithNothingCountedKeepsLockedSlotsEmpty) {
  guest::Write8(0x9BFB04, 0);  // ids 4, 5, 7, 9 and 14 locked
  const uint32_t s = Screen(4);
  CallCdecl(sub_00081ED0, {s, 0});
  EXPECT_EQ(Text(records::Line(3)), "N1 0.0");
  EXPECT_EQ(F(Line(s, 2 + 3), field::kText), 0u);  // slot 3: id 4, left alone
  EXPECT_EQ(F(CellOf(s, 4, 0), field::kText), 0u);
  // Locked ids still occupy their slots, so id 6 stays on row 5 instead of moving up to row 3.
  EXPECT_EQ(F(Line(s, 2 + 5), field::kY), Fixed(135 + 5 * 15));  // id 6 on row 5
  EXPECT_EQ(F(Line(s, 2 + 5), field::kColour), kGrey);
  // With no uses at all the total is 0, and the view must print 0.0 rather than divide by it.
  EXPECT_EQ(Text(records::CellText(5, 0)), "0.0");
}

TEST_F(ViewsTest, BreakdownSharesBarsAndCappedCounts) {
  Versus(3, 1, 1);
  Versus(1, 3, 2);
  Versus(3, 2, 2);
  Versus(2, 3, 1);
  Versus(3, 6, 12000);
  const uint32_t s = Screen(4);
  CallCdecl(sub_00082490, {s, 3, 0});
  // The share is the subject's count over both sides: 1 / (1 + 2) = 33.3 percent.
  EXPECT_EQ(Text(records::Line(1)), "N1 33.3 1-2");
  EXPECT_EQ(F(Bar(s, 1), 104), 66u);
  // Counts of 1-2 and 2-1 give complementary widths, 66 + 134 = 200.
  EXPECT_EQ(F(Bar(s, 2), 104), 134u);
  // Only the printed count is capped, at 9999; the share still comes from the full counts.
  EXPECT_EQ(Text(records::Line(6)), "N6 100.0 9999-0");
  EXPECT_EQ(F(Line(s, 3), field::kColour), kOrange);
  EXPECT_EQ(F(Line(s, 4), field::kColour), kGrey);
  EXPECT_EQ(F(Line(s, 1), field::kColour), kWhite);
  EXPECT_EQ(F(Bar(s, 1), field::kY), Fixed(137 + 15));
  EXPECT_EQ(F(Bar(s, 1), field::kChannels), 0x60u);
  EXPECT_EQ(guest::ReadF32(Bar(s, 1) + 200), 1.0f);
}

TEST_F(ViewsTest, BreakdownBarFloatFollowsThePrecisionControl) {
  Versus(3, 1, 1);
  Versus(1, 3, 2);
  guest::WriteF32(0x142AE4, 0.1f);
  // 333 is the 33.3 percent share in tenths. The product of a 9-bit integer and a 24-bit float
  // fits a double exactly, so the cast below is the only rounding.
  const double exact = 333.0 * static_cast<double>(0.1f);
  // The x87 control words select 53-bit and 24-bit precision. One rounding to float is expected
  // either way, so both must give the same value.
  for (uint16_t control : {0x027F, 0x007F}) {
    ctx().fpu_control = control;
    const uint32_t s = Screen(4);
    CallCdecl(sub_00082490, {s, 3, 0});
    const float expected = static_cast<float>(exact);
    EXPECT_EQ(guest::ReadF32(Bar(s, 1) + 188), expected) << control;
    EXPECT_EQ(guest::ReadF32(Bar(s, 1) + 196), expected) << control;
  }
}

TEST_F(ViewsTest, MatchupCellsRoundTheSmallerShareUp) {
  Versus(1, 2, 1);
  Versus(2, 1, 2);
  Versus(1, 3, 1);
  Versus(3, 1, 1);
  const uint32_t s = Screen(4);
  CallCdecl(sub_00081710, {s, 1, 0});
  // Cells show tenths of the pairing. 1 of 3 is 3.33 and rounds up to 4, and the other side gets
  // 6, so the two still add up to 10.
  EXPECT_EQ(Text(records::CellText(1, 2)), "4");
  EXPECT_EQ(Text(records::CellText(2, 1)), "6");
  EXPECT_EQ(Text(records::CellText(1, 3)), "5");
  EXPECT_EQ(Text(records::CellText(1, 1)), "-");
  // The line carries the sum of the subject's cells: 4 against id 2 plus 5 against id 3.
  EXPECT_EQ(Text(records::Line(1)), "N1=9");
  EXPECT_EQ(F(CellOf(s, 1, 1), field::kColour), 0x808080FFu);
  EXPECT_EQ(F(CellOf(s, 1, 4), field::kColour), 0x808080FFu);
  EXPECT_EQ(F(Line(s, 1), field::kColour), kOrange);
  // Subject 1 has no shown id below it: the columns start at 17, then 1.
  EXPECT_EQ(F(At(s, page::kColumns + 4 * 17), field::kX), Fixed(100));
  EXPECT_EQ(F(At(s, page::kColumns + 4 * 1), field::kX), Fixed(130));
  EXPECT_EQ(F(CellOf(s, 2, 1), field::kX), Fixed(130));
  EXPECT_EQ(guest::Read8(At(s, page::kColumns + 4 * 17) + field::kTexture), 0x60 + 17);
  EXPECT_EQ(F(At(s, page::kColumns + 4 * 17), field::kColour), 0xFFFFFFFFu);
  // Slots from 8 on are hidden, from 10 on faint.
  EXPECT_TRUE(Hidden(CellOf(s, 1, 8)));
  EXPECT_FALSE(Hidden(CellOf(s, 1, 6)));
  EXPECT_EQ(F(CellOf(s, 1, 10), field::kColour), 0x80808040u);
}

TEST_F(ViewsTest, RetargetMovesAndFadesCellsToTheirNewSlots) {
  const uint32_t s = Screen(4);
  CallCdecl(sub_00081710, {s, 1, 0});
  EXPECT_EQ(CallCdecl(sub_00081C30, {s, 0}, {.eax = 3}), 0u);
  // Subject 3: the columns start at 2.
  const uint32_t cell = CellOf(s, 5, 2);
  EXPECT_EQ(F(cell, field::kTargetX), Fixed(100));
  EXPECT_EQ(F(cell, field::kTargetY), F(cell, field::kY));
  EXPECT_EQ(F(cell, field::kFadeFrames), 4u);
  EXPECT_EQ(F(cell, field::kMoveFrames), 4u);
  EXPECT_EQ(F(cell, field::kChannels) & 6u, 6u);
  // Counting from column 2, column 17 is slot 15, which gives 100 + 450 = 550. It gets a target
  // there even though it stays hidden.
  EXPECT_EQ(F(CellOf(s, 5, 17), field::kTargetX), Fixed(100 + 30 * 15));
  EXPECT_TRUE(Hidden(CellOf(s, 5, 17)));
  EXPECT_EQ(F(At(s, page::kColumns + 8), field::kTargetX), Fixed(100));
  EXPECT_EQ(F(Line(s, 3), field::kColour), kOrange);
  EXPECT_EQ(F(Line(s, 1), field::kColour), kWhite);
}

}  // namespace
}  // namespace options_test
