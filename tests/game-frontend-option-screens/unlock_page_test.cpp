/*
 * Checks the unlock page from opening to closing: which items show, where their rows lie, which
 * ones the cursor may rest on, and how the main menu is brought back. Open writes the unlock word
 * and runs the opening call, and Frame and Walk then feed pad words to the frame handler. The
 * option switch has a stored home and a work word; opening reads the home, the cursor rules follow
 * the work word, and closing writes it back.
 */
#include "game/frontend/drum_layout.h"
#include "game/frontend/screen_record.h"
#include "tests/game-frontend-option-screens/screens_fixture.h"

namespace screens_test {
namespace {

constexpr uint32_t kOptionSwitchHome = 0x9C1F6C;

class UnlockPageTest : public ScreensTest {
 protected:
  // The unlock word has to be written before the opening call, which hides items and spaces rows
  // by it. Clearing the countdown afterwards lets the first frame read the pads, and the cursor is
  // set last so that it overrides the row chosen on opening.
  uint32_t Open(uint32_t unlocks, uint32_t cursor = 1) {
    guest::Write32(kChoiceUnlocks, unlocks);
    const uint32_t s = FullScreen(0, 0);
    EXPECT_EQ(CallCdecl(sub_00087D50, {0}, {.eax = s}), 0u);
    guest::Write32(s + page::kCountdown, 0);
    guest::Write32(s + page::kCursorRow, cursor);
    return s;
  }
  uint32_t Frame(uint32_t s, uint32_t repeated, uint32_t pressed = 0) {
    Pads(repeated, pressed);
    return CallCdecl(sub_000880C0, {s, 0});
  }
  // Clears only the input delay before each step; the countdown is already zero after Open. The
  // list holds the cursor row after each frame.
  std::vector<int32_t> Walk(uint32_t s, uint32_t pad, int steps) {
    std::vector<int32_t> rows;
    for (int i = 0; i < steps; ++i) {
      guest::Write32(s + page::kInputDelay, 0);
      Frame(s, pad);
      rows.push_back(Cursor(s));
    }
    return rows;
  }
};

TEST_F(UnlockPageTest, WithNothingUnlockedOnlyTheSwitchAndLeaveShow) {
  const uint32_t s = Open(0);
  EXPECT_EQ(At(s, page::kPage), 9u);
  EXPECT_EQ(Pixels(Item(s, 0), field::kY), -88);
  EXPECT_EQ(Pixels(Item(s, 0), field::kTargetY), 48);  // the value texts' title place
  // Three lines counted from the unlock word: rows 104 pixels apart.
  EXPECT_EQ(Pixels(Item(s, 1), field::kY), -72);
  // The spacing is 312 / 3 = 104, so item 1 goes to 48 + 104 = 152 and the leave item, on the
  // second visible row, to 48 + 208 = 256.
  EXPECT_EQ(Pixels(Item(s, 1), field::kTargetY), 152);
  EXPECT_EQ(Pixels(Item(s, 9), field::kTargetY), 256);
  EXPECT_EQ(F(Item(s, 1), field::kColour), kOrange);
  EXPECT_EQ(F(Item(s, 9), field::kColour), kGrey);
  for (uint32_t i = 2; i <= 8; ++i) EXPECT_TRUE(Hidden(Item(s, i))) << i;
  EXPECT_FALSE(Hidden(Item(s, 9)));
  EXPECT_EQ(Seen().broadcast_parameters, std::vector<uint32_t>{16});
  EXPECT_EQ(F(At(s, kPanelsA), field::kTargetColour), kPanelsAColour);
  EXPECT_EQ(F(At(s, kPanelsB + 12), field::kTargetColour), kPanelsBColour);

  // Only rows 1 and 9 can hold the cursor, so both directions alternate between them.
  EXPECT_EQ(Walk(s, 0x20002, 3), (std::vector<int32_t>{9, 1, 9}));
  EXPECT_EQ(Walk(s, 0x10001, 2), (std::vector<int32_t>{1, 9}));
}

TEST_F(UnlockPageTest, UnlockedItemsShowButAreSkippedWhileTheSwitchIsOff) {
  guest::Write32(kOptionSwitchHome, 0);
  const uint32_t s = Open(0x3FFF);
  for (uint32_t i = 1; i <= 9; ++i) EXPECT_FALSE(Hidden(Item(s, i))) << i;
  // Being visible is not enough: with the switch off the cursor goes from 1 straight to 9 and
  // wraps back to 1.
  EXPECT_EQ(Walk(s, 0x20002, 2), (std::vector<int32_t>{9, 1}));
  // The work word takes effect in the next frame, without reopening the page.
  SetWord16(work::kOptionSwitch, 1);
  EXPECT_EQ(Walk(s, 0x20002, 3), (std::vector<int32_t>{2, 3, 4}));
  EXPECT_EQ(Walk(s, 0x10001, 4), (std::vector<int32_t>{3, 2, 1, 9}));
}

TEST_F(UnlockPageTest, AnItemIsPassedOverUntilOneOfItsBitsIsSet) {
  guest::Write32(kOptionSwitchHome, 1);
  const uint32_t s = Open(0x0400 | 0x0010);  // items 7 and 3
  EXPECT_TRUE(Hidden(Item(s, 2)));
  EXPECT_FALSE(Hidden(Item(s, 3)));
  EXPECT_FALSE(Hidden(Item(s, 7)));
  // Hidden items are passed over, so going down from 1 stops at 3, 7 and 9 and then wraps to 1.
  EXPECT_EQ(Walk(s, 0x20002, 4), (std::vector<int32_t>{3, 7, 9, 1}));
}

TEST_F(UnlockPageTest, RowsAreSpacedByTheLineCountNeverDividingByZero) {
  guest::Write32(kChoiceUnlocks, 0x3FFF);
  struct Case {
    int16_t lines;
    int32_t spacing;
  };
  // The spacing is 312 divided by the line count, rounded down: 9 lines give 34, 4 give 78. Counts
  // below 1 are treated as 1, so 0 and -3 both give 312.
  for (const Case c : {Case{9, 34}, Case{4, 78}, Case{1, 312}, Case{0, 312}, Case{-3, 312}}) {
    const uint32_t s = FullScreen(9, 1);
    // The line count is set by hand to reach values that the unlock word would not give; the
    // layout call must take it from this word.
    SetWord16(work::kUnlockRows, c.lines);
    EXPECT_EQ(CallCdecl(sub_00087A50, {}, {.eax = 1, .esi = s}), 0u);
    for (int32_t k = 1; k <= 9; ++k)
      EXPECT_EQ(Pixels(Item(s, static_cast<uint32_t>(k)), field::kTargetY), 48 + c.spacing * k)
          << c.lines << " item " << k;
    EXPECT_EQ(At(s, kScreenDelay), 20u);
  }
}

TEST_F(UnlockPageTest, CancelMovesToLeaveAndClosesAfterTheDelay) {
  guest::Write32(kOptionSwitchHome, 1);
  const uint32_t s = Open(0x3FFF, 3);
  // Differs from the home value 1, so the 0 found there at the end proves that closing stored the
  // work word.
  SetWord16(work::kOptionSwitch, 0);
  EXPECT_EQ(Frame(s, 0, 0x220), 1u);
  EXPECT_EQ(Cursor(s), 9);
  ASSERT_FALSE(Recorded().sounds.empty());
  EXPECT_EQ(Recorded().sounds[0], (std::vector<int32_t>{768, 5, 0x7F00, 0}));
  EXPECT_EQ(F(Item(s, 9), field::kTrackCursor), kLeaveTrack);
  EXPECT_EQ(At(s, page::kFlags) & 2, 2u);
  EXPECT_EQ(At(s, page::kCountdown), 24u);
  // Confirm is held through the countdown to show that presses are ignored once the page is
  // closing. These 24 calls return 1, and the next one closes the page and returns 0.
  for (int i = 0; i < 24; ++i) ASSERT_EQ(Frame(s, 0, 0x110), 1u) << i;
  EXPECT_EQ(Frame(s, 0), 0u);
  EXPECT_EQ(At(s, page::kPage), 0u);
  EXPECT_EQ(At(s, page::kFlags) & 2, 0u);
  EXPECT_EQ(guest::Read32(kOptionSwitchHome), 0u);  // the page was stored
  EXPECT_EQ(Seen().broadcast_parameters.back(), 17u);
  // A target above the top edge sends the leave item off the screen.
  EXPECT_LT(Pixels(Item(s, 9), field::kTargetY), 0);
}

TEST_F(UnlockPageTest, ConfirmClosesOnlyOnTheLeaveItem) {
  guest::Write32(kOptionSwitchHome, 1);
  const uint32_t s = Open(0x3FFF, 2);
  // On an ordinary item a confirm is ignored without even a sound.
  EXPECT_EQ(Frame(s, 0, 0x110), 1u);
  EXPECT_EQ(At(s, page::kFlags) & 2, 0u);
  EXPECT_TRUE(Recorded().sounds.empty());
  guest::Write32(s + page::kCursorRow, 9);
  EXPECT_EQ(Frame(s, 0, 0x110), 1u);
  EXPECT_EQ(Recorded().sounds, (std::vector<std::vector<int32_t>>{{768, 6, 0x7F00, 0}}));
  EXPECT_EQ(At(s, page::kFlags) & 2, 2u);
  EXPECT_EQ(At(s, page::kCountdown), 24u);
}

TEST_F(UnlockPageTest, LeftAndRightStepTheHighlightedItem) {
  guest::Write32(kOptionSwitchHome, 0);
  const uint32_t s = Open(0x3FFF, 1);
  EXPECT_EQ(Frame(s, 0x80008), 1u);
  EXPECT_EQ(Word16(work::kOptionSwitch), 1);
  guest::Write32(s + page::kInputDelay, 0);
  // Row 2 can be reached only because the step right has just turned the switch on.
  EXPECT_EQ(Walk(s, 0x20002, 1), std::vector<int32_t>{2});
}

TEST_F(UnlockPageTest, ClosingBringsTheMenuEntriesBackFromTheMenuCursor) {
  namespace screen = frontend::screen;
  namespace drum = frontend::drum;
  // The low byte of each colour is the entry number plus one, so a label's colour shows which
  // entry it was taken from: entry 5 gives 0x90603006.
  for (uint32_t e = 0; e < screen::kEntries; ++e)
    guest::Write32(drum::kEntryColours + 4 * e, 0x90603000 | (e + 1));
  guest::Write8(0x9BFB0C, 0);
  for (X86Function fn : {sub_00087E70}) {
    Seen() = PageCalls{};
    guest::Write32(kChoiceUnlocks, 0);  // entries 7, 8 and 9 are not shown
    const uint32_t s = FullScreen(9, 9);
    // Entry 5 becomes the middle slot; its label gets the centre track and the other visible
    // labels the other track.
    guest::Write32(s + screen::kCursor, 5);
    guest::Write32(s + screen::kCentreTrack, 0x6100);
    guest::Write32(s + screen::kOtherTrack, 0x6200);
    const uint32_t entry = At(s, screen::kEntryText + 4 * 5);
    guest::Write32(entry + field::kTargetColour, 0x11223344);
    SetHiddenTo(entry);
    guest::Write32(Item(s, 0) + field::kHeight, 22);
    EXPECT_EQ(CallCdecl(fn, {}, {.eax = 0, .ecx = s}), 0u);
    EXPECT_EQ(guest::Read32(drum::kCount), 8u);
    // The colour is kept and only the low byte is raised to FF, so 0x11223344 becomes 0x112233FF.
    EXPECT_EQ(F(entry, field::kTargetColour), 0x112233FFu);
    EXPECT_FALSE(Hidden(entry));
    const auto label = [&](uint32_t e) { return At(s, screen::kEntryLabel + 4 * e); };
    EXPECT_EQ(F(label(5), field::kColour), 0x90603006u);
    EXPECT_EQ(F(label(5), field::kTrackCursor), 0x6100u);
    // Slot 1 (entry 6) halved; slot 2 (entry 10, past the hidden 7..9) thirded.
    EXPECT_EQ(F(label(6), field::kTargetColour), 0x48301800u + drum::Slot(drum::kSecondAlpha, 1));
    // Each colour byte is divided and the low byte replaced by the slot's alpha: 90, 60, 30 become
    // 48, 30, 18 when halved and 30, 20, 10 when divided by three.
    EXPECT_EQ(F(label(10), field::kTargetColour), 0x30201000u + drum::Slot(drum::kSecondAlpha, 2));
    EXPECT_EQ(F(label(10), field::kTrackCursor), 0x6200u);
    // A hidden entry gets no slot, so its label's track stays untouched at 0.
    EXPECT_EQ(F(label(7), field::kTrackCursor), 0u);
    // The slot before the middle one is halved too.
    EXPECT_EQ(F(label(4), field::kTargetColour), 0x48301800u + drum::Slot(drum::kSecondAlpha, 7));
    EXPECT_EQ(F(At(s, kPanelsA), field::kTargetColour), 0x960000FFu);
    EXPECT_EQ(F(At(s, kPanelsB), field::kTargetColour), 0x004E4BFFu);
    EXPECT_EQ(At(s, kScreenDelay), 20u);
    EXPECT_EQ(Seen().broadcast_parameters, std::vector<uint32_t>{17});
    EXPECT_EQ(Pixels(Item(s, 0), field::kTargetY), -88);
  }
}

}  // namespace
}  // namespace screens_test
