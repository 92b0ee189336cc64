/*
 * Fills the ranking and versus tables in guest memory, has the records page built from them, and
 * reads back the text lines and element fields. Build selects a view and calls the page builder at
 * 00082800 directly, while the tests of entering and leaving call 00082D70 with the action in eax
 * and the screen in ebx. The ids, names, formats and column places come from the fixture's tables,
 * so the expected strings show which table entry was used. Two entries inside the builder's hide
 * loops are also called with their loop registers set by hand.
 */
#include "game/frontend/options/page_widgets.h"
#include "game/frontend/options/records_views.h"
#include "game/match_setup/setup_block.h"
#include "tests/game-frontend-options/options_fixture.h"

GUEST_DECLARE(00082D70);
GUEST_DECLARE(0008283D);
GUEST_DECLARE(0008288D);

namespace options_test {
namespace {

constexpr uint32_t kRankingKind0 = 0x9C208C, kRankingKind2 = 0x9C23D4, kRankingKind3 = 0x9C22BC;
constexpr uint32_t kStats = match_setup::save::kStats;

class RecordsTest : public OptionsTest {
 protected:
  // The base SetUp zeroes the working copy, so the row count has to be written after it.
  void SetUp() override {
    OptionsTest::SetUp();
    SetWord16(work::kRowCount, 18);
    guest::Write8(0x9BFB04, 0x1F);
  }
  void Build(uint32_t record, int16_t view, uint32_t mode = 0) {
    SetWord16(work::kRecordsView, view);
    EXPECT_EQ(CallCdecl(sub_00082800, {mode}, {.eax = record}), 0u);
  }
  // A ranking entry is 28 bytes: name at 0, frames at 12, count at 20 and a 16-bit id at 24. Names
  // need to stay within 11 characters, as the frames word is written after the name and would
  // overwrite a longer one.
  static void Entry(uint32_t table, uint32_t r, const char* name, int32_t frames, int32_t count,
                    int16_t id) {
    const uint32_t e = table + 28 * r;
    guest::WriteBytes(e, name, std::char_traits<char>::length(name) + 1);
    guest::Write32(e + 12, static_cast<uint32_t>(frames));
    guest::Write32(e + 20, static_cast<uint32_t>(count));
    guest::Write16(e + 24, static_cast<uint16_t>(id));
  }
  static uint32_t Line(uint32_t record, uint32_t r) { return At(record, page::kFirstLine + 4 * r); }
  static uint32_t Glyph(uint32_t record, uint32_t r) { return At(record, page::kColumns + 4 * r); }
};

TEST_F(RecordsTest, TimesStopAtNinetyNineMinutes) {
  // Time runs at 60 frames a second. 359999 frames are 99:59 and 59 frames, and 59 * 100 / 60
  // gives 98. 360000 would be 100 minutes, so it is held at 99:59.99. 3725 is 62 seconds and 5
  // frames, printed unpadded as 1:2.8.
  Entry(kRankingKind0, 0, "AAA", 359999, 0, 2);
  Entry(kRankingKind0, 1, "BBB", 360000, 0, 3);
  Entry(kRankingKind0, 2, "CCC", 3725, 0, 40);  // a damaged id reads id 0's data
  const uint32_t s = Screen(4);
  Build(s, 0);
  EXPECT_EQ(Text(records::Line(0)), "1|AAA|102|99:59.98");
  EXPECT_EQ(Text(records::Line(1)), "2|BBB|103|99:59.99");
  EXPECT_EQ(Text(records::Line(2)), "3|CCC|100|1:2.8");
  // Id 40 is past the last id, 17, and falls back to id 0: argument 100 and texture 0x40. Id 2
  // gives 102 and 0x42.
  EXPECT_EQ(guest::Read8(Glyph(s, 2) + field::kTexture), 0x40);
  EXPECT_EQ(guest::Read8(Glyph(s, 0) + field::kTexture), 0x42);
  // Rows are 32 apart from 111 and the text sits 8 below its glyph, so row 1 is at 151.
  EXPECT_EQ(F(Line(s, 1), field::kY), Fixed(111 + 32 + 8));
  EXPECT_EQ(F(Line(s, 1), field::kText), records::Line(1));
  EXPECT_EQ(F(Glyph(s, 1), field::kX), Fixed(384));
  EXPECT_FALSE(Hidden(Line(s, 9)));
  EXPECT_EQ(F(Line(s, 1), field::kChannels), 0u);
}

TEST_F(RecordsTest, CountsBelowTwoTakeTheSingularFormat) {
  Entry(kRankingKind2, 0, "AAA", 0, 0, 1);
  Entry(kRankingKind2, 1, "BBB", 0, 1, 1);
  Entry(kRankingKind2, 2, "CCC", 0, 2, 1);
  const uint32_t s = Screen(4);
  Build(s, 2);
  // The fixture's singular format spells "one", which tells it apart from the plain number; a
  // count of 0 takes it as well as 1.
  EXPECT_EQ(Text(records::Line(0)), "1|AAA|101|one 0");
  EXPECT_EQ(Text(records::Line(1)), "2|BBB|101|one 1");
  EXPECT_EQ(Text(records::Line(2)), "3|CCC|101|2");
}

TEST_F(RecordsTest, ViewsOutsideTheTableHideEverything) {
  // The fixture's view table has six entries, so 6 and -1 are the nearest values outside it on
  // either side.
  for (int16_t view : {6, -1}) {
    const uint32_t s = Screen(4);
    for (uint32_t o = page::kFirstLine; o < page::kHelpA; o += 4) SetShownTo(At(s, o));
    for (uint32_t c = 0; c < 324; ++c) SetShownTo(At(s, page::kCells + 4 * c));
    // The marker must survive: a view outside the table hides elements but writes no text.
    WriteBytesOf(records::Line(0), "kept");
    Build(s, view);
    // The arrow slots lie inside this range but are exempt from the check.
    for (uint32_t o = page::kFirstLine; o < page::kHelpA; o += 4)
      if (o != page::kLeftArrow && o != page::kRightArrow) {
        EXPECT_TRUE(Hidden(At(s, o))) << o;
      }
    for (uint32_t c = 0; c < 324; ++c) EXPECT_TRUE(Hidden(At(s, page::kCells + 4 * c))) << c;
    EXPECT_EQ(Text(records::Line(0)), "kept");
  }
}

TEST_F(RecordsTest, EnteringOnTheFourthKindListSlidesItsLinesIn) {
  Entry(kRankingKind3, 0, "AAA", 60, 0, 1);
  for (int16_t view : {1, 0}) {
    const uint32_t s = Screen(4, 3);
    // The start below the screen is 480 plus four heights, so a height of 16 gives 544.
    for (uint32_t r = 0; r < 10; ++r) guest::Write32(Glyph(s, r) + field::kHeight, 16);
    SetWord16(work::kRecordsView, view);
    EXPECT_EQ(CallCdecl(sub_00082D70, {}, {.eax = 1, .ebx = s}), 0u);
    EXPECT_EQ(At(s, page::kCountdown), 20u);
    // View 1 starts its lines at 544 with a target of 111 + 64 + 8 = 183 and a running channel.
    // View 0 has them at 183 at once with no channel set.
    if (view == 1) {
      EXPECT_EQ(F(Line(s, 2), field::kY), Fixed(544));
      EXPECT_EQ(F(Line(s, 2), field::kTargetY), Fixed(111 + 64 + 8));
      EXPECT_EQ(F(Line(s, 2), field::kChannels), 0x2000000u);
      EXPECT_EQ(F(Glyph(s, 2), field::kY), Fixed(480 + 64));
      EXPECT_EQ(F(Glyph(s, 2), field::kTargetY), Fixed(111 + 64));
    } else {
      EXPECT_EQ(F(Line(s, 2), field::kY), Fixed(111 + 64 + 8));
      EXPECT_EQ(F(Line(s, 2), field::kChannels), 0u);
    }
    EXPECT_EQ(F(At(s, page::kRows + 4), field::kColour), kGrey);
    // The cursor is on row 3, so the fourth word from kRows is the orange one.
    EXPECT_EQ(F(At(s, page::kRows + 12), field::kColour), kOrange);
    EXPECT_TRUE(Hidden(At(s, page::kRows + 8)));
    EXPECT_FALSE(Hidden(At(s, page::kRows + 12)));
    EXPECT_EQ(F(At(s, page::kRows), field::kTargetY), Fixed(43));  // the value texts' place
  }
}

TEST_F(RecordsTest, LeavingMovesEveryElementBelowTheScreen) {
  const uint32_t s = Screen(4);
  for (uint32_t c = 0; c < 324; ++c) {
    const uint32_t cell = At(s, page::kCells + 4 * c);
    // Hidden cells must move too, so they are hidden first. Each gets its own X to show that the
    // target X is taken from the cell and the motion is purely vertical.
    SetHiddenTo(cell);
    guest::Write32(cell + field::kHeight, 16);
    guest::Write32(cell + field::kX, Fixed(c));
  }
  EXPECT_EQ(CallCdecl(sub_00082D70, {}, {.eax = 0, .ebx = s}), 0u);
  for (uint32_t c = 0; c < 324; ++c) {
    const uint32_t cell = At(s, page::kCells + 4 * c);
    EXPECT_EQ(F(cell, field::kTargetY), Fixed(480 + 64)) << c;
    EXPECT_EQ(F(cell, field::kTargetX), Fixed(c)) << c;
    EXPECT_EQ(F(cell, field::kChannels), 0x2000000u) << c;
  }
  // These elements kept height 0, so their target is exactly 480, without the 64 that the cells
  // add.
  for (uint32_t o : {page::kRows, page::kRows + 88, page::kBars + 68, page::kColumns + 68})
    EXPECT_EQ(F(At(s, o), field::kTargetY), Fixed(480)) << o;
  EXPECT_EQ(F(At(s, page::kPanel), field::kTargetColour), 0x80u);
  EXPECT_EQ(F(At(s, page::kPanel), field::kChannels), 4u);
  // Any other action only sets the delay.
  const uint32_t t = Screen(4);
  EXPECT_EQ(CallCdecl(sub_00082D70, {}, {.eax = 2, .ebx = t}), 0u);
  EXPECT_EQ(At(t, page::kCountdown), 20u);
  EXPECT_EQ(F(At(t, page::kPanel), field::kChannels), 0u);
}

TEST_F(RecordsTest, TheViewSwapsIdsElevenTwelveAndFourteenFifteen) {
  // Stored 12 against stored 15 once; stored 15 against stored 12 twice.
  guest::Write16(kStats + 50 * 12 + 14 + 2 * 15, 1);
  // Results are 16-bit words at 14 + 2 * opponent in a 50-byte block per stored id, so each
  // direction of a pairing has its own word.
  guest::Write16(kStats + 50 * 15 + 14 + 2 * 12, 2);
  const uint32_t s = Screen(4);
  SetWord16(work::kSubject, 11);
  Build(s, 4);
  EXPECT_EQ(Text(records::Line(14)), "N14 33.3 1-2");
  EXPECT_EQ(F(At(s, page::kBars + 4 * 14), 104), 66u);
}

TEST_F(RecordsTest, RowPitchFollowsTheRowCount) {
  // Fewer rows are set wider apart to cover about the same height: 18 * 15 = 270 and 13 * 21 =
  // 273. Row 2 is at 165 with 18 rows and at 177 with 13.
  for (const auto& [count, pitch] : {std::pair{18, 15}, std::pair{13, 21}}) {
    SetWord16(work::kRowCount, static_cast<int16_t>(count));
    const uint32_t s = Screen(4);
    Build(s, 3);
    EXPECT_EQ(F(Line(s, 1), field::kY), Fixed(135 + pitch));
    EXPECT_EQ(F(Line(s, 2), field::kY), Fixed(135 + 2 * pitch));
  }
}

TEST_F(RecordsTest, HideLoopEntriesFinishTheBuild) {
  Entry(kRankingKind0, 0, "AAA", 60, 0, 1);
  SetWord16(work::kRecordsView, 0);
  const uint32_t s = Screen(4);
  for (uint32_t c = 0; c < 324; ++c) SetShownTo(At(s, page::kCells + 4 * c));
  SetShownTo(At(s, page::kBars + 4));
  SetShownTo(At(s, page::kBars));
  // Enters the bar loop after its first pass: eax points at the second of 18 slots, edi counts the
  // 17 left and ecx holds the hidden flag. Slot 0 therefore stays shown, yet all cells are still
  // hidden and the list is built.
  EXPECT_EQ(CallCdecl(sub_0008283D, {0}, {.eax = s + page::kBars + 4, .ecx = 0x10000, .edi = 17}),
            0u);
  EXPECT_TRUE(Hidden(At(s, page::kBars + 4)));
  EXPECT_FALSE(Hidden(At(s, page::kBars)));  // before the entry
  EXPECT_TRUE(Hidden(At(s, page::kCells + 4 * 323)));
  EXPECT_EQ(Text(records::Line(0)), "1|AAA|101|0:1.0");

  const uint32_t t = Screen(4);
  for (uint32_t c = 0; c < 324; ++c) SetShownTo(At(t, page::kCells + 4 * c));
  // Cells form 18 rows of 18. Starting at row 2 with 16 rows left in ebx, the loop first hides
  // cell 36 and leaves cell 35 alone.
  EXPECT_EQ(CallCdecl(sub_0008288D, {0},
                      {.eax = t + page::kCells + 4 * 18 * 2, .ecx = 0x10000, .ebx = 16}),
            0u);
  EXPECT_FALSE(Hidden(At(t, page::kCells + 4 * 35)));
  EXPECT_TRUE(Hidden(At(t, page::kCells + 4 * 36)));
  EXPECT_FALSE(Hidden(Line(t, 0)));
}

}  // namespace
}  // namespace options_test
