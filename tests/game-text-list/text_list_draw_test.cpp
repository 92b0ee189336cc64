// Drawing the text list: state, codes and strokes.
#include <gmock/gmock.h>

#include "tests/game-text-list/text_list_fixture.h"
#include "tests/harness/stand_ins.h"

STAND_IN_ROUTINE(0001C810)
STAND_IN_ROUTINE(0005A1F0)
STAND_IN_ROUTINE(000135D0)
STAND_IN_ROUTINE(00014600)
STAND_IN_ROUTINE(00035360)
STAND_IN_ROUTINE(0001F570)
STAND_IN_ROUTINE(0001F6A0)
STAND_IN_ROUTINE(0001FDF0)
STAND_IN_ROUTINE(000DCE30)

namespace {

using namespace testing_text_list;
using testing::ElementsAre;

class TextListDraw : public TextListTest {
 protected:
  void DrawAll() {
    Draws().clear();
    Calls().clear();
    CallCdecl(sub_000768C0);
  }
  // One line of glyph 1 drawn at pen (x, y + 24) with scales 12.
  static Draw One(float x, float y, uint32_t colour) {
    return {2, {{x + 3, y + 24, 0, colour}, {x + 3, y + 24 + 45, 0, colour}}};
  }
};

TEST_F(TextListDraw, EachStrokeIsOneLineDrawWithTheEntrysColour) {
  CallCdecl(sub_00075E80, {0x10, 0x20, 0x30, 0x40});
  CallCdecl(sub_00075E60, {100, 50});
  Print("1A");
  DrawAll();
  const uint32_t colour = 0x40302010;
  EXPECT_THAT(Draws(), ElementsAre(One(100, 50, colour),
                                   Draw{2, {{112, 74, 0, colour}, {112 + 6, 74 + 6, 0, colour}}},
                                   Draw{2, {{118, 80, 0, colour}, {124, 74, 0, colour}}}));
  // The state once per entry, then the vertex shader before each glyph.
  EXPECT_THAT(Calls(),
              ElementsAre("1C810()", "5A1F0(0)", "135D0()", testing::StartsWith("14600(4242,"),
                          testing::EndsWith(",0)"), "1F570(C,5)", "1F6A0(C,5)", "1FDF0(68000002)",
                          "DCE30(0)", "DCE30(0)", "DCE30(0)"));
}

TEST_F(TextListDraw, ColourCodesChangeTheRestOfTheTextOnly) {
  CallCdecl(sub_00075E60, {0, 0});
  Print("1\\c00FF001#31");
  Print("1");
  DrawAll();
  ASSERT_EQ(Draws().size(), 4u);
  EXPECT_EQ(Draws()[0].vertices[0].colour, 0xFFFFFFFFu);
  EXPECT_EQ(Draws()[1].vertices[0].colour, 0xFF00FF00u);  // green; the code drew nothing
  EXPECT_EQ(Draws()[1].vertices[0].x, 12 + 3);
  EXPECT_EQ(Draws()[2].vertices[0].colour, 0xFF333333u);  // the fourth colour of the table
  EXPECT_EQ(Draws()[3].vertices[0].colour, 0xFFFFFFFFu);  // the next entry starts afresh
}

TEST_F(TextListDraw, ANewlineReturnsToTheLastSetXOneLineLower) {
  CallCdecl(sub_00075E60, {40, 10});
  Print("11\n1");
  Print("\\n1");  // no position: continues on the pen
  DrawAll();
  ASSERT_EQ(Draws().size(), 4u);
  EXPECT_EQ(Draws()[2], One(40, 22, 0xFFFFFFFF));
  EXPECT_EQ(Draws()[3], One(40, 34, 0xFFFFFFFF));
}

TEST_F(TextListDraw, LowerCaseLettersDrawTheUpperCaseGlyph) {
  CallCdecl(sub_00075E60, {0, 0});
  Print("A");
  CallCdecl(sub_00075E60, {0, 0});
  Print("a");
  DrawAll();
  ASSERT_EQ(Draws().size(), 4u);
  EXPECT_EQ(Draws()[0], Draws()[2]);
}

TEST_F(TextListDraw, PunctuationByTheImagesTables) {
  CallCdecl(sub_00075E60, {0, 0});
  Print(". -?\x7f");
  DrawAll();
  const uint32_t white = 0xFFFFFFFF;
  EXPECT_THAT(
      Draws(),
      ElementsAre(
          Draw{1, {{6, 24 + 12, 0, white}}},                                      // the point
          Draw{2, {{24, 30, 0, white}, {36, 30, 0, white}}},                      // the line
          Draw{2, {{36 + 9, 24 + 9, 0, white}, {36 + 12, 24 + 12, 0, white}}}));  // glyph 36
  // The space, 127 and a byte with bit 7 set draw nothing but advance the pen.
  guest::WriteF32(kPenX, 0);
  EXPECT_EQ(CallCdecl(sub_000766F0, {Text(" \x7f\x80"), white}, {.eax = Entry(0)}), 36u);
}

TEST_F(TextListDraw, HiddenEntriesAreSkippedAndTheNextStillDrawn) {
  CallCdecl(sub_00075E60, {0, 0});
  Print("1");
  CallCdecl(sub_00075E60, {100, 0});
  Print("1");
  guest::Write32(Entry(0) + 4, 1);
  DrawAll();
  EXPECT_THAT(Draws(), ElementsAre(One(100, 0, 0xFFFFFFFF)));
}

TEST_F(TextListDraw, CodesCutShortEndTheText) {
  guest::WriteF32(Entry(0) + 20, 12.0f);
  guest::WriteF32(Entry(0) + 24, 12.0f);
  guest::WriteF32(kPenX, 0);
  for (const char* text : {"1#", "1\\", "1\\c00F"}) {
    EXPECT_EQ(CallCdecl(sub_000766F0, {Text(text), 0xFFFFFFFF}, {.eax = Entry(0)}), 12u) << text;
    guest::WriteF32(kPenX, 0);
  }
  // Nothing past the NUL is read: the bytes after it would be a whole code.
  const uint32_t cut = Text("1\\c00F");
  WriteString(cut + 7, "FF00");
  Draws().clear();
  CallCdecl(sub_000766F0, {cut, 0xFFFFFFFF}, {.eax = Entry(0)});
  EXPECT_EQ(Draws().size(), 1u);
}

TEST_F(TextListDraw, HexDigitValues) {
  struct Case {
    uint8_t c;
    uint32_t value;
  };
  for (const Case& k : {Case{'0', 0}, Case{'9', 9}, Case{'a', 10}, Case{'f', 15}, Case{'A', 10},
                        Case{'F', 15}, Case{'g', 0}, Case{'G', 0}, Case{'z', 0}, Case{0xFF, 0}}) {
    EXPECT_EQ(CallCdecl(sub_00076230, {}, {.eax = 0xAB00u | k.c}), k.value) << k.c;
  }
}

TEST_F(TextListDraw, TheGlyphRoutineReturnsTheAdvanceOnTheX87Stack) {
  guest::WriteF32(Entry(0) + 20, 9.5f);
  guest::WriteF32(Entry(0) + 24, 12.0f);
  EXPECT_EQ(
      CallFloat(sub_00076380, {guest::F(0), guest::F(0), 0}, {.eax = 0xFFFFFFC1, .edi = Entry(0)}),
      9.5);
  EXPECT_TRUE(Draws().empty());  // a byte with bit 7 set draws nothing
}

}  // namespace
