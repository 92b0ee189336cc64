// The option lines: offered lines by mode, the line cursor, and the line items.
#include "runtime/cpu/guest_function.h"
#include "tests/game-ring-menu/ring_fixture.h"

namespace ring_test {
namespace {

// Tests three routines that share the offer tables: sub_0005EFD0 tells whether a line is offered,
// sub_0005F060 moves the line cursor, and sub_0005F0B0 draws one display item. The mode picks an
// offer block, and the line's word in the table behind that block is the answer. That answer
// decides where the cursor may stop, whether a line is drawn dimmed, and whether drawing the
// balance line writes the port shares. SetUp must write the dispatch tables before a routine runs,
// since the routines jump through them.
constexpr uint32_t kOfferBlocks[] = {0x5EFE4, 0x5EFF9, 0x5F001, 0x5F009, 0x5F011, 0x5F019, 0x5F021};
constexpr uint32_t kLineBlocks[] = {0x5F103, 0x5F1F3, 0x5F221, 0x5F2AD, 0x5F2D1, 0x5F510,
                                    0x5F55B, 0x5F5F1, 0x5F614, 0x5F6A6, 0x5F6BE};
constexpr uint32_t kBalanceBlocks[] = {0x5F400, 0x5F410, 0x5F420, 0x5F430,
                                       0x5F440, 0x5F450, 0x5F460};

class LinesTest : public RingTest {
 protected:
  void SetUp() override {
    RingTest::SetUp();
    // Modes 2..13 take blocks 0..6 in turn, then the rest repeat 0x5F021.
    WriteTable(0x5F024, {kOfferBlocks[0], kOfferBlocks[1], kOfferBlocks[2], kOfferBlocks[3],
                         kOfferBlocks[4], kOfferBlocks[5], kOfferBlocks[6], kOfferBlocks[6],
                         kOfferBlocks[6], kOfferBlocks[6], kOfferBlocks[6], kOfferBlocks[6]});
    // Display item i (1..11) takes block i - 1.
    guest::WriteBytes(0x5F6C8, kLineBlocks, sizeof kLineBlocks);
    // The index is the display item less one: item 9 reads byte 8 and so runs block 0x5F614. The
    // twenty bytes cover items 1 to 20, which leaves 0 and 21 outside.
    for (uint32_t i = 0; i < 20; ++i) guest::Write8(0x5F6F4 + i, static_cast<uint8_t>(i % 11));
    guest::WriteBytes(0x5F708, kBalanceBlocks, sizeof kBalanceBlocks);
    WriteTable(0x1442A0, {1, 0, 0, 0, 0});
    WriteTable(0x1442B4, {1, 1, 0, 1, 0});
    WriteTable(0x1442C8, {1, 1, 1, 1, 1});
  }
  uint32_t Offered(uint32_t line) { return CallCdecl(sub_0005EFD0, {view()}, {.ecx = line}); }
  void Move(int32_t step) {
    // The step travels in esi as a 32-bit word, so -1 is passed as 0xFFFFFFFF and has to be taken
    // as signed there.
    CallCdecl(sub_0005F060, {}, {.edx = view(), .esi = static_cast<uint32_t>(step)});
  }
  void Draw(uint32_t display) { CallCdecl(sub_0005F0B0, {state(), display}, {.edx = view()}); }
  static int16_t Share(uint32_t p) {
    return static_cast<int16_t>(
        guest::Read16(match_setup::PortRecord(p) + match_setup::port::kPercentage));
  }
};

TEST_F(LinesTest, OfferedLinesFollowTheModeTable) {
  guest::Write32(match_setup::kMode, 2);
  EXPECT_EQ(Offered(1), 0u) << "staged layout: table 0x1442A0";
  guest::Write32(view() + view::kLayout, layout::kForward);
  EXPECT_EQ(Offered(1), 1u);
  guest::Write32(match_setup::kMode, 8);
  for (uint32_t line = 0; line < 5; ++line) EXPECT_EQ(Offered(line), 0u);
  // Mode 14 lies one past the table's range of 2 to 13, so the answer must be 0 without a table
  // read.
  guest::Write32(match_setup::kMode, 14);
  EXPECT_EQ(Offered(0), 0u);
}

TEST_F(LinesTest, TheLineCursorWrapsSkipsAndStopsAfterOneTurn) {
  guest::Write32(match_setup::kMode, 3);  // lines 0, 1 and 3
  Move(-1);
  EXPECT_EQ(V(view::kOptionLine), 3) << "from 0 back past 4";
  Move(1);
  EXPECT_EQ(V(view::kOptionLine), 0) << "past 4 to 0";
  Move(1);
  EXPECT_EQ(V(view::kOptionLine), 1);
  guest::Write32(match_setup::kMode, 8);
  // With no line to stop at, the search has to give up after one full turn, or it would never end.
  Move(1);
  EXPECT_EQ(V(view::kOptionLine), 1) << "nothing offered: the line stays";
}

TEST_F(LinesTest, LineZeroFlipsItsMarkerOnEveryRedraw) {
  const uint32_t line = Item(view::kOptionLines), marker = Item(view::kOptionMarker0);
  guest::Write32(line + ui::field::kWidth, 10);
  guest::Write32(marker + ui::field::kWidth, 16);
  Draw(1);
  EXPECT_EQ(ScreenX(line), 464 - 90);
  EXPECT_EQ(ScreenY(line), 194 - 12);
  EXPECT_EQ(guest::Read32(line + ui::field::kHeight), 24u);
  EXPECT_EQ(guest::Read32(line + ui::field::kColour), 0xFF802000u);
  // Start and target colour differ in the low byte alone, 0x00 against 0xFF, so the 40 frame fade
  // changes just that byte.
  EXPECT_EQ(guest::Read32(line + ui::field::kTargetColour), 0xFF8020FFu);
  EXPECT_EQ(guest::Read32(line + ui::field::kFadeFrames), 40u);
  EXPECT_NE(guest::Read32(line + ui::field::kChannels) & ui::channel::kFade, 0u);
  // The position comes from the width before the flip: 464 + 16 on the first draw, then 464 - 16
  // on the second, when the stored width is -16.
  EXPECT_EQ(ScreenX(marker), 464 + 16);
  EXPECT_EQ(Int(marker + ui::field::kWidth), -16);
  EXPECT_TRUE(IsHidden(marker));
  Draw(1);
  EXPECT_EQ(ScreenX(marker), 464 - 16);
  EXPECT_EQ(Int(marker + ui::field::kWidth), 16);
}

TEST_F(LinesTest, TheBalanceLineSetsTheSharesOnlyWhileOffered) {
  guest::Write32(image::kBalance, 3);
  guest::Write32(view() + view::kLayout, layout::kForward);
  guest::Write32(match_setup::kMode, 4);  // every line offered
  Draw(5);
  // The shares fit 60 + 10 * step for port 0 and the rest of 200 for port 1, so step 3 gives 90
  // and 110.
  EXPECT_EQ(Share(0), 90);
  EXPECT_EQ(Share(1), 110);
  const uint32_t label = Item(view::kOptionLines + 8), mark = Item(view::kBalanceMark);
  EXPECT_EQ(guest::Read32(label + ui::field::kTargetColour), 0x808080FFu);
  EXPECT_EQ(guest::Read32(label + ui::field::kColour), 0x80808000u);
  EXPECT_EQ(ScreenY(label), 300 + 48);
  EXPECT_EQ(guest::Read32(Item(view::kBalanceLeft) + ui::field::kTargetColour), 0xFF4040FFu);
  EXPECT_EQ(ScreenY(mark), 300 + 12 + 36);

  // Step 7 would give port 0 a share of 130, so a share still at 90 proves that the draw did not
  // write it.
  guest::Write32(image::kBalance, 7);
  guest::Write32(match_setup::kMode, 8);  // nothing offered
  Draw(5);
  EXPECT_EQ(Share(0), 90) << "kept";
  EXPECT_EQ(guest::Read32(label + ui::field::kTargetColour), 0x202020FFu);
  EXPECT_EQ(guest::Read32(mark + ui::field::kTargetColour), 0x202020FFu);

  guest::Write32(match_setup::kMode, 4);
  // Step 8 has no entry in the seven-block balance table, so the range test must come before the
  // jump even though the line is offered.
  guest::Write32(image::kBalance, 8);
  Draw(5);
  EXPECT_EQ(Share(0), 90) << "a step outside 1..7 sets no shares";
}

TEST_F(LinesTest, PlainLinesDimWhenNotOfferedAndOutOfRangeItemsDoNothing) {
  guest::Write32(match_setup::kMode, 3);  // line 3 offered, line 4 not
  guest::Write32(kSetupChoice, 2);
  // The texts are four-byte words indexed by the set-up choice, so choice 2 reads the word at
  // offset 8.
  guest::Write32(0x14D9F8 + 8, 0xC0FFEE);
  Draw(7);
  const uint32_t three = Item(view::kOptionLines + 12), four = Item(view::kOptionLines + 16);
  EXPECT_EQ(guest::Read32(three + ui::field::kTargetColour), 0x808080FFu);
  EXPECT_EQ(guest::Read32(three + ui::field::kText), 0xC0FFEEu);
  EXPECT_EQ(ScreenY(three), 194 + 24 + 60);
  Draw(9);
  EXPECT_EQ(guest::Read32(four + ui::field::kTargetColour), 0x202020FFu);
  EXPECT_EQ(ScreenY(four), 194 + 32 + 84);
  // Zeroing y after the valid draw makes a stray placement by item 21 or 0 visible.
  guest::Write32(four + ui::field::kY, 0);
  Draw(21);
  Draw(0);
  EXPECT_EQ(guest::Read32(four + ui::field::kY), 0u);
}

TEST_F(LinesTest, APickLimitPastItsPicturesSelectsNone) {
  guest::Write32(match_setup::kMode, 4);
  const uint32_t four = Item(view::kOptionLines + 16);
  // Seven words are written although the largest limit with a picture is 5. If limit 6 read the
  // table, the text would become 0x706 and the case would fail.
  for (uint32_t v = 0; v < 7; ++v) guest::Write32(0x14DA0C + 4 * v, 0x700 + v);
  struct Case {
    int32_t limit;
    // The order of the cases matters: limit 5 leaves 0x705 in the text, and limits 6 and -1 must
    // leave it there. Limit 0 comes last and shows that the text can still change.
    uint32_t picture;
  } cases[] = {{1, 0x701}, {5, 0x705}, {6, 0x705}, {-1, 0x705}, {0, 0x700}};
  for (uint32_t display : {9u, 10u}) {
    guest::Write32(four + ui::field::kText, 0x705);
    for (const Case& c : cases) {
      guest::Write32(kPickLimit, static_cast<uint32_t>(c.limit));
      Draw(display);
      EXPECT_EQ(guest::Read32(four + ui::field::kText), c.picture)
          << "item " << display << " limit " << c.limit;
    }
  }
}

}  // namespace
}  // namespace ring_test
