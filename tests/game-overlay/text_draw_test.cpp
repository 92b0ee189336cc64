// Drawing text at a list's cursor: where each glyph lands (the translation
// uploaded before its quad), which bytes draw, end or only advance, and the
// line alignment through the measures.
#include <gmock/gmock.h>

#include "tests/game-overlay/drawing_fixture.h"

namespace overlay_test {
namespace {

constexpr uint32_t kView = 0x400;  // any address: the stand-in answers the matrix

class TextDraw : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    list_ = MakeList(256);
    guest::Fill(kDefaultStyle, 0, 20);
    for (uint32_t c = 0; c < 135; ++c) guest::Write16(kWidthCodes + 2 * c, c);
    CallCdecl(sub_000B35A0, {0, 0, 0x100800, 0});  // 16 columns, 8 rows
    SetCursor(40, 60);
    CallCdecl(sub_000B3680, {10, 20});
    guest::Write8(list_ + stream::kDepth, 3);
  }
  void SetCursor(float x, float y) {
    for (uint32_t f : {stream::kCursorX, stream::kLineX}) guest::WriteF32(list_ + f, x);
    for (uint32_t f : {stream::kCursorY, stream::kLineY}) guest::WriteF32(list_ + f, y);
  }
  void Cell(const std::string& s) {
    CallCdecl(sub_000B6490, {Text(s)}, {.ecx = kView, .esi = list_});
  }
  void Page(const std::string& s) { CallCdecl(sub_000B8FC0, {list_, Text(s), kView}); }
  float CursorX() const { return guest::ReadF32(list_ + stream::kCursorX); }

  uint32_t list_ = 0;
};

TEST_F(TextDraw, EachGlyphIsPlacedAtTheCursorWithTheDepthBelowTheBias) {
  Cell("A");
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(g_uploaded[3], 40.0f);
  EXPECT_EQ(g_uploaded[7], 60.0f);
  EXPECT_EQ(g_uploaded[11], 3.0f - 10.0f);
  EXPECT_EQ(g_uploaded[0], g_view_matrix[0]) << "the view's rotation is kept";
  EXPECT_EQ(CursorX(), 50.0f);
}

// Cases for which bytes draw, end the text or only advance.
TEST_F(TextDraw, BytesDrawEndOrOnlyAdvance) {
  struct Case {
    const char* text;
    size_t draws;
    float cursor_x;
  };
  const Case cases[] = {
      {"AB", 2, 60},
      {"A\x87"
       "B",
       1, 50},  // 0x87 ends the text
      {"\x01"
       "A",
       1, 60},  // a control byte advances without drawing
      {" A", 1, 60},
      {"\xA5", 1, 50},
  };
  for (const Case& c : cases) {
    Draws().clear();
    SetCursor(40, 60);
    Cell(c.text);
    EXPECT_EQ(Draws().size(), c.draws) << c.text;
    EXPECT_EQ(CursorX(), c.cursor_x) << c.text;
  }
}

TEST_F(TextDraw, A5DrawsTheGlyphOf7F) {
  guest::Write16(kWidthCodes + 2 * 0x7F, 0x23);  // column 3, row 2 of 16 x 8 cells
  Cell("\xA5");
  // Cells are 8 x 16 units of 1/128: corners (24, 32), (32, 32), (32, 48), (24, 48).
  EXPECT_EQ(ReadBytes(kDefaultStyle + style::kUv, 8), Bytes({24, 32, 32, 32, 32, 48, 24, 48}));
}

TEST_F(TextDraw, ANewlineReturnsToTheLineStartOneHeightLower) {
  Cell("AB\nC");
  EXPECT_EQ(g_uploaded[3], 40.0f);
  EXPECT_EQ(g_uploaded[7], 80.0f);
  EXPECT_EQ(guest::ReadF32(list_ + stream::kCursorY), 80.0f);
}

TEST_F(TextDraw, ANegativeWidthMovesTheCursorLeft) {
  CallCdecl(sub_000B3680, {0x90, 20});
  Cell("AB");
  EXPECT_EQ(g_uploaded[3], 40.0f - 112.0f);
  EXPECT_EQ(CursorX(), 40.0f - 224.0f);
}

TEST_F(TextDraw, WithAlignmentEveryLineStartsAtItsCentredX) {
  CallCdecl(sub_000B3620, {2});
  Cell("AB\nC");
  EXPECT_EQ(g_uploaded[3], (640.0f - 10.0f) / 2) << "the second line";
  Cell("AB");
  EXPECT_EQ(g_uploaded[3], (640.0f - 20.0f) / 2 + 10.0f) << "the first line too";
}

TEST_F(TextDraw, ASlotWithoutColumnsDrawsNothingButAdvances) {
  guest::Write8(list_ + stream::kFontSlot, 1);  // slot 1, never defined
  guest::Fill(kFontSlotMetrics + 4, 0, 4);
  Cell("AB");
  EXPECT_TRUE(Draws().empty());
  EXPECT_EQ(CursorX(), 60.0f);
}

TEST_F(TextDraw, ThePageFontConsumesATwoByteCharacterWhole) {
  WriteFloats(0x141800, {24.0f});
  WriteFloats(0x148F58, {24.0f});
  WriteFloats(kAdvanceScale, {0.05f});
  WriteFloats(kSpaceScale, {10.0f});
  CallCdecl(sub_000B3620, {0x10});
  Page(
      "\x82\x60"
      "A");
  EXPECT_EQ(Draws().size(), 2u);
  EXPECT_EQ(CursorX(), 60.0f);
}

}  // namespace
}  // namespace overlay_test
