/*
 * Checks how the page with one column of rows per port opens and closes: row colours and
 * positions, the port indicators and the broadcasts. Each test builds a menu with PortMenu, writes
 * the guest words that the routine reads, calls it and reads the results back. At fetches a word
 * of the menu record, often an element's address, and F then reads a field of that element.
 */
#include "game/pads/pad_words.h"
#include "tests/game-frontend-option-pages/pages_fixture.h"

GUEST_DECLARE(00084700);
GUEST_DECLARE(00084C50);

namespace pages_test {
namespace {

// kMode is 0 in the test outside a match and 3 in the one inside. The closing test runs with
// kPhase 0 and 2, and only one of these two sets the pad layer mode.
constexpr uint32_t kMode = 0x9C18F0, kPhase = 0x9C18EC;
// kIndicators is an array of element addresses, one per port. In kFlags port 0's indicator has bit
// 2 and port 1's has bit 3.
constexpr uint32_t kIndicators = 248, kFlags = 264;

class ButtonPageTest : public PagesTest {
 protected:
  static uint32_t Layer(uint32_t menu, uint32_t p) {
    return F(At(menu, kIndicators + 4 * p), field::kLayer);
  }
  uint32_t Open(uint32_t menu) { return CallCdecl(sub_00084700, {menu}); }
};

TEST_F(ButtonPageTest, RowOneIsAlwaysWhiteAndTheCursorMarksOnlyRowsTwoToTwelve) {
  for (uint32_t cursor : {1u, 5u}) {
    const uint32_t menu = PortMenu(cursor, 12);
    EXPECT_EQ(Open(menu), 0u);
    EXPECT_EQ(F(At(menu, 4), field::kColour), kWhite);
    // A column is 13 row addresses, 52 bytes, so 52 + 4 is row 1 of the second port and 52 + 48
    // its row 12, where that port's cursor stands. Row 12 heads for y 48 + 24 * 12 = 336.
    EXPECT_EQ(F(At(menu, 52 + 4), field::kColour), kWhite);
    EXPECT_EQ(F(At(menu, 4 * 5), field::kColour), cursor == 5 ? kOrange : kGrey);
    EXPECT_EQ(F(At(menu, 52 + 48), field::kColour), kOrange);
    EXPECT_EQ(F(At(menu, 52 + 48), field::kX), Fixed(338));
    EXPECT_EQ(F(At(menu, 52 + 48), field::kTargetY), Fixed(48 + 24 * 12));
    for (uint32_t c = 0; c < 4; ++c) EXPECT_EQ(At(menu, 288 + 4 * c), 20u);
  }
  EXPECT_EQ(Seen().broadcasts, (std::vector<uint32_t>{0x200000, 0x200000}));
  EXPECT_EQ(Seen().broadcast_parameters, (std::vector<uint32_t>{0, 0}));
}

TEST_F(ButtonPageTest, IndicatorsFollowThePadsOutsideAMatch) {
  guest::Write32(kMode, 0);
  guest::Write32(pads::PlayerState(0) + pads::word::kStatus, 0);
  guest::Write32(pads::PlayerState(1) + pads::word::kStatus, 0xFFFFFFFF);
  const uint32_t menu = PortMenu();
  // A bit set beforehand has to survive: 0x100 with port 0's bit 4 added gives 0x104.
  guest::Write32(menu + kFlags, 0x100);
  Open(menu);
  EXPECT_EQ(Layer(menu, 0), 4u);
  EXPECT_EQ(Layer(menu, 1), 5u);
  EXPECT_EQ(At(menu, kFlags), 0x104u);
  EXPECT_EQ(F(At(menu, kIndicators + 4), field::kX), Fixed(482));
}

// Layer 4 needs either the bit of value 2 in the port's record or a port object whose word at 16
// is 30. A 29 there, or no object at all, gives layer 5 and leaves flag 8 clear.
TEST_F(ButtonPageTest, InAMatchIndicatorsFollowThePortRecordOrThePortObject) {
  struct Case {
    uint8_t record_bits;
    bool object;
    uint32_t word16;
    uint32_t layer;
  };
  for (const Case c :
       {Case{2, false, 0, 4}, Case{0, true, 30, 4}, Case{0, true, 29, 5}, Case{0, false, 30, 5}}) {
    guest::Write32(kMode, 3);
    guest::Write8(0x9C1984 + 368, c.record_bits);
    const uint32_t object = Take(64);
    guest::Write32(object + 16, c.word16);
    guest::Write32(0x9C1F48 + 4, c.object ? object : 0);
    const uint32_t menu = PortMenu();
    Open(menu);
    EXPECT_EQ(Layer(menu, 1), c.layer) << int{c.record_bits} << c.object << c.word16;
    EXPECT_EQ((At(menu, kFlags) & 8) != 0, c.layer == 4);
    EXPECT_EQ(F(At(menu, kIndicators + 4), field::kY), Fixed(244));
  }
}

TEST_F(ButtonPageTest, ClosingKeepsXAndSendsEveryElementBelowTheScreen) {
  const uint32_t menu = PortMenu();
  for (uint32_t o = 0; o <= 212; o += 4) {
    // With this height the closing target is y 520, beyond the 480 lines of the screen. The 77
    // shows that the target x is left as it was.
    guest::Write32(At(menu, o) + field::kHeight, 10);
    guest::Write32(At(menu, o) + field::kTargetX, Fixed(77));
  }
  for (uint32_t phase : {0u, 2u}) {
    guest::Write32(kPhase, phase);
    EXPECT_EQ(CallCdecl(sub_00084C50, {menu}), 0u);
  }
  for (uint32_t o = 0; o <= 212; o += 4) {
    EXPECT_EQ(F(At(menu, o), field::kTargetY), Fixed(520)) << o;
    EXPECT_EQ(F(At(menu, o), field::kTargetX), Fixed(77)) << o;
    EXPECT_EQ(F(At(menu, o), field::kMoveFrames), 20u);
  }
  EXPECT_EQ(F(At(menu, 216), field::kTargetY), 0u);  // the arrows stay
  EXPECT_EQ(Seen().broadcast_parameters, (std::vector<uint32_t>{1, 1}));
  EXPECT_EQ(Seen().layer_modes, std::vector<uint32_t>{0});
}

}  // namespace
}  // namespace pages_test
