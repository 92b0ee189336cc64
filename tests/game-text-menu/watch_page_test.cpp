// The watch page over the character's bit field: name lists, the bit grid's
// movement, toggling and restoring B, and when the hook opens it.
#include <gmock/gmock.h>

#include <algorithm>

#include "tests/game-text-menu/text_menu_fixture.h"

namespace {

using namespace text_menu;
using text_menu_test::g_frames;
using text_menu_test::Pads;

// Runs sub_000449A0 over a 32-bit word in guest memory and checks the printed text, the stored
// word and the page's own state words. SetUp plants the bit names, separators and jump tables the
// routine reads. Open then stores the start value and makes the call. Tests that need pad input
// queue it with Script before Open, because the frames are used up inside that call.
constexpr uint32_t kSubOp = 2;

class WatchPage : public text_menu_test::TextMenuTest {
 protected:
  void SetUp() override {
    TextMenuTest::SetUp();
    // The table holds one 4-byte guest pointer per bit, so the name of bit 31 is found through
    // 0x14D078 + 124.
    for (uint32_t i = 0; i < 32; ++i)
      guest::Write32(0x14D078 + 4 * i, Text("b" + std::to_string(i)));
    WriteString(0x142684, ",");
    WriteString(0x142678, "/");
    // Sub-op 2 selects the first body of each use.
    for (const auto& [bytes, jumps, first] :
         {std::tuple{0x45182u, 0x4516Cu, 0x44A90u}, std::tuple{0x451AAu, 0x45194u, 0x44BDCu},
          std::tuple{0x451D2u, 0x451BCu, 0x44F55u}}) {
      // The byte at the sub-op's position picks an entry of the jump table. Writing 0 there makes
      // sub-op 2 take the first entry, which the next line fills.
      guest::Write8(bytes + kSubOp, 0);
      guest::Write32(jumps, first);
    }
    WriteString(0x142668, "[%s]");
    b_ = Take(4);
  }
  // The start value goes in twice, as an argument and in memory at b_. Toggles are read back from
  // b_.
  void Open(uint32_t value) {
    guest::Write32(b_, value);
    CallCdecl(sub_000449A0, {b_, value, kSubOp, instruction_});
  }
  uint32_t b_ = 0;
};

// 0x1FF sets bits 0 to 8, which makes nine names, so the slash shows up only before b8.
TEST_F(WatchPage, NameListsBreakBeforeTheNinthName) {
  struct Case {
    uint32_t value;
    std::string text;
  };
  for (const Case& c : {Case{0, "[]"}, Case{0x80000001, "[b0,b31]"},
                        Case{0x1FF, "[b0,b1,b2,b3,b4,b5,b6,b7,/b8]"}}) {
    guest::Write32(kMode, kValuePages | kCollect);  // unarmed: the line replaces the text
    Open(c.value);
    EXPECT_EQ(Collected(), c.text);
  }
  // A sub-op outside 2..15 has no line: nothing is appended.
  Armed(kValuePages | kCollect);
  guest::Write32(b_, 1);
  CallCdecl(sub_000449A0, {b_, 1, 16, instruction_});
  // The text expected here was left by the last case of the loop, so this check has to follow it.
  EXPECT_EQ(Collected(), "[b0,b1,b2,b3,b4,b5,b6,b7,/b8]");
}

TEST_F(WatchPage, NameListsStopAtTheirBuffer) {
  // 32 names of 40 characters come to 1280 before separators, well past the 511 expected below.
  for (uint32_t i = 0; i < 32; ++i)
    guest::Write32(0x14D078 + 4 * i, Text(std::string(40, static_cast<char>('a' + i % 26))));
  WriteString(0x1425B4, "%s");  // the title with the start value's names
  Armed(kValuePages);
  Script({{}});
  Open(0xFFFFFFFF);
  const auto title =
      std::find_if(text_menu_test::g_trace.begin(), text_menu_test::g_trace.end(),
                   [](const std::string& s) { return s.rfind("print 1425B4 ", 0) == 0; });
  ASSERT_NE(title, text_menu_test::g_trace.end());
  EXPECT_EQ(title->size() - std::string("print 1425B4 ").size(), 511u);
}

// The cursor wraps over all 32 bits in rows of eight. Three steps right reach 3, and up gives 3 -
// 8, which wraps to 27. Two steps left go from 0 to 31 and 30, and down gives 38, which wraps to
// 6.
TEST_F(WatchPage, RowsWrapRoundTheGrid) {
  struct Case {
    std::vector<Pads> frames;
    uint32_t toggled;
  };
  const Pads right{.repeat = kRight}, left{.repeat = kLeft};
  for (const Case& c :
       {Case{{right, right, right, {.repeat = kUp, .pressed = kModifier}}, 1u << 27},
        Case{{left, left, {.repeat = kDown, .pressed = kModifier}}, 1u << 6}}) {
    guest::Write32(kVisitedCount, 0);
    Armed(kValuePages);
    Script(c.frames);
    Open(0);
    EXPECT_EQ(guest::Read32(b_), c.toggled);
  }
}

TEST_F(WatchPage, ToggledTwiceKeepsTheMarkUntilRestored) {
  Armed(kValuePages);
  Script({{.pressed = kModifier}, {.pressed = kModifier}});
  Open(0x10);
  EXPECT_EQ(guest::Read32(b_), 0x10u);
  // Bit 0 went on and off again, 0x10 to 0x11 to 0x10, so the mark records that it was touched and
  // not that it differs.
  EXPECT_EQ(guest::Read8(kEditMarks) & 1, 1);
  EXPECT_EQ(guest::Read32(kDelay), kDelayAfterClose);

  // The first closing left a delay here, so it is cleared to let the second opening start from the
  // same state.
  guest::Write32(kDelay, 0);
  Script({{.pressed = kModifier}, {.pressed = kRestore}});
  Open(0x10);
  EXPECT_EQ(guest::Read32(b_), 0x10u);
  EXPECT_EQ(guest::Read8(kEditMarks) & 1, 0);
}

TEST_F(WatchPage, TheHookOpensOnlyOnTheBitField) {
  guest::Write32(b_, 0x5);
  text_menu_test::g_operand_b = b_;
  Inline({}, 0, kSubOp);
  for (const uint32_t offset : {304u, 300u}) {
    text_menu_test::g_operand_a = actor_ + offset;
    Armed(kValuePages);
    Script({{.pressed = kModifier}});
    CallCdecl(sub_000451F0, {environment_, bank_, instruction_});
  }
  EXPECT_EQ(guest::Read32(kVisitedCount), 1u) << "opened once";
  // A toggle on both passes would have taken 5 to 4 and back to 5, so 4 also shows that just one
  // pass reached the word.
  EXPECT_EQ(guest::Read32(b_), 0x4u) << "bit 0 toggled on the bit field only";
  EXPECT_EQ(g_frames, 1);
}

}  // namespace
