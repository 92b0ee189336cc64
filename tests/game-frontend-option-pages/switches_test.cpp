/*
 * Tests the routines that bring option pages and panels in and out, along with the unlock test and
 * the row recolouring. The action goes in eax: 1 opens, 0 closes and other values do only the
 * common part. Opening copies stored options into work words and closing copies them back, so
 * several tests open, edit the work words, close and compare the stored ones. Some tests enter a
 * routine in the middle of a loop, which means they must supply the registers and stack that the
 * loop expects.
 */
#include "tests/game-frontend-option-pages/pages_fixture.h"

GUEST_DECLARE(00083F20);
GUEST_DECLARE(00084FD0);
GUEST_DECLARE(000842A0);
GUEST_DECLARE(00084360);
GUEST_DECLARE(000844C0);
GUEST_DECLARE(000845D0);
GUEST_DECLARE(00085453);
GUEST_DECLARE(000854F9);
GUEST_DECLARE(00082F4D);

namespace pages_test {
namespace {

class SwitchesTest : public PagesTest {
 protected:
  static uint32_t Row(uint32_t record, uint32_t r) { return At(record, page::kRows + 4 * r); }
  // Takes the whole part of a 16.16 number. The cast to signed comes before the shift, so
  // positions above the screen read as negative, such as -88.
  static int32_t Y(uint32_t element, uint32_t f) {
    return static_cast<int32_t>(F(element, f)) >> 16;
  }
};

TEST_F(SwitchesTest, TheTwoRowPanelComesFromAboveAndLeavesUpward) {
  const uint32_t s = Screen(8, 2);
  EXPECT_EQ(CallCdecl(sub_00084E40, {}, {.eax = 1, .esi = s}), 0u);
  EXPECT_EQ(At(s, kScreenDelay), 20u);
  EXPECT_EQ(Y(Row(s, 0), field::kY), -88);
  EXPECT_EQ(Y(Row(s, 1), field::kY), -72);
  EXPECT_EQ(Y(Row(s, 1), field::kTargetY), 152);
  EXPECT_EQ(Y(Row(s, 2), field::kTargetY), 256);
  EXPECT_EQ(F(Row(s, 1), field::kColour), kGrey);
  EXPECT_EQ(F(Row(s, 2), field::kColour), kOrange);
  EXPECT_TRUE(Hidden(Row(s, 3)));
  // A different x for each row, so that the check below can tell that row 2 kept its own: 50 + 2.
  for (uint32_t r = 0; r <= 2; ++r) guest::Write32(Row(s, r) + field::kX, Fixed(50 + r));
  EXPECT_EQ(CallCdecl(sub_00084E40, {}, {.eax = 0, .esi = s}), 0u);
  EXPECT_EQ(Y(Row(s, 0), field::kTargetY), -88);
  EXPECT_EQ(Y(Row(s, 2), field::kTargetY), -72);
  EXPECT_EQ(F(Row(s, 2), field::kTargetX), Fixed(52));
}

// The mirror of the two-row panel. Rows start below the 480-line screen, at 480 + 88 = 568 and 480
// + 72 = 552, and closing sends them back there. Opening plays sound 515 and closing 512.
TEST_F(SwitchesTest, TheFourRowPanelComesFromBelowAndLeavesDownward) {
  const uint32_t s = Screen(5, 1);
  EXPECT_EQ(CallCdecl(sub_00082FF0, {}, {.eax = 1, .esi = s}), 0u);
  EXPECT_EQ(At(s, page::kCountdown), 20u);
  EXPECT_EQ(Y(Row(s, 0), field::kY), 568);
  EXPECT_EQ(Y(Row(s, 4), field::kY), 552);
  EXPECT_EQ(Y(Row(s, 1), field::kTargetY), 110);
  EXPECT_EQ(Y(Row(s, 4), field::kTargetY), 296);
  EXPECT_EQ(Seen().stop_requests, 1);
  EXPECT_EQ(CallCdecl(sub_00082FF0, {}, {.eax = 0, .esi = s}), 0u);
  EXPECT_EQ(Y(Row(s, 0), field::kTargetY), 480 + 88);
  EXPECT_EQ(Y(Row(s, 4), field::kTargetY), 480 + 72);
  EXPECT_EQ(Recorded().sounds,
            (std::vector<std::vector<int32_t>>{{515, 10, 0, 0}, {512, 10, 0, 0}}));
}

// Action 2 is neither opening nor closing. The delay of 20 and one broadcast still happen, but the
// arrow stays visible, row 0 gets no movement, the stored word keeps its 1 and no sound plays.
TEST_F(SwitchesTest, OtherActionsOnlySetTheDelayParameterAndBroadcast) {
  for (X86Function fn : {sub_000842A0, sub_00084360, sub_000844C0, sub_000845D0}) {
    Seen() = PageCalls{};
    const uint32_t s = Screen(1, 1);
    SetWord16(work::kGeneral, 4);
    SetWord16(kStoredSaveOnLeave, 1);
    EXPECT_EQ(CallCdecl(fn, {}, {.eax = 2, .ecx = s}), 0u);
    EXPECT_EQ(At(s, kScreenDelay), 20u);
    EXPECT_EQ(Seen().broadcasts, std::vector<uint32_t>{0x100000});
    EXPECT_FALSE(Hidden(At(s, page::kLeftArrow)));
    EXPECT_EQ(F(Row(s, 0), field::kChannels), 0u);
    EXPECT_EQ(Word16(kStoredSaveOnLeave), 1);
    EXPECT_EQ(Recorded().sounds.size(), 0u);
  }
  // The record is emptied on each pass, so this sees the last routine's broadcast only.
  EXPECT_EQ(Seen().broadcast_parameters, std::vector<uint32_t>{9});
}

// Every routine broadcasts its own number, and the same one for opening as for closing. The arrows
// are hidden after the pair of calls.
TEST_F(SwitchesTest, EachSwitchAnnouncesItsPageBothWays) {
  struct Case {
    X86Function fn;
    uint32_t event;
  };
  for (const Case c : {Case{sub_000842A0, 7}, Case{sub_00084360, 8}, Case{sub_000844C0, 13},
                       Case{sub_000845D0, 9}}) {
    Seen() = PageCalls{};
    const uint32_t s = Screen(1, 1);
    EXPECT_EQ(CallCdecl(c.fn, {}, {.eax = 1, .ecx = s}), 0u);
    EXPECT_EQ(CallCdecl(c.fn, {}, {.eax = 0, .ecx = s}), 0u);
    EXPECT_EQ(Seen().broadcast_parameters, (std::vector<uint32_t>{c.event, c.event}));
    EXPECT_TRUE(Hidden(At(s, page::kLeftArrow)));
    EXPECT_TRUE(Hidden(At(s, page::kRightArrow)));
    // Page 0 came back: its first row is on its way in.
    EXPECT_FALSE(Hidden(At(s, page::kMenuRows + 4)));
  }
}

TEST_F(SwitchesTest, TheSoundPageCopiesBothVolumesSignExtendedAndStoresThemBack) {
  const uint32_t s = Screen(3, 1);
  SetWord16(kStoredVolumeA, -3);
  SetWord16(kStoredVolumeB, 70);
  // Fills 14 bytes with a pattern so that the check of the last one, at offset 13, proves that
  // opening clears right to the end.
  guest::Fill(work::kSoundShown1, 0x55, 14);
  EXPECT_EQ(CallCdecl(sub_00084360, {}, {.eax = 1, .ecx = s}), 0u);
  // The stored volume has 16 bits and the remembered one 32, so -3 has to arrive sign-extended as
  // 0xFFFFFFFD.
  EXPECT_EQ(guest::Read32(kPreviousVolumeA), 0xFFFFFFFDu);
  EXPECT_EQ(guest::Read32(kPreviousVolumeB), 70u);
  EXPECT_EQ(Word16(work::kVolumeA), -3);
  EXPECT_EQ(guest::Read8(work::kSoundShown1 + 13), 0);
  EXPECT_EQ(Seen().stop_requests, 1);
  SetWord16(work::kVolumeA, 20);
  SetWord16(work::kVolumeB, 30);
  // Closing has to overwrite this word as well: the 9 becomes 0.
  SetWord16(kStoredSoundSpare, 9);
  EXPECT_EQ(CallCdecl(sub_00084360, {}, {.eax = 0, .ecx = s}), 0u);
  EXPECT_EQ(Word16(kStoredVolumeA), 20);
  EXPECT_EQ(Word16(kStoredVolumeB), 30);
  EXPECT_EQ(Word16(kStoredSoundSpare), 0);
  EXPECT_EQ(Seen().stop_requests, 2);
}

TEST_F(SwitchesTest, TheRecordsSwitchStartsOnFirstViewAndCountsEnabledIds) {
  const uint32_t s = Screen(4, 1);
  // Bits 5 to 7 are set too, and counting them would give a different number of rows.
  guest::Write8(kUnlockedIds, 0xE5);  // bits 0, 2 among 0..4
  EXPECT_EQ(CallCdecl(sub_000844C0, {}, {.eax = 1, .ecx = s}), 0u);
  // One 32-bit read checks two 16-bit words: the view and the word after it both start at 1.
  EXPECT_EQ(guest::Read32(work::kRecordsView), 0x00010001u);
  EXPECT_EQ(Word16(work::kRowCount), 15);
}

// A full round trip: the stored 1 is loaded on opening, changed to 0 in the work word and written
// back on closing.
TEST_F(SwitchesTest, TheSavePanelLoadsAndStoresItsWord) {
  const uint32_t s = Screen(5, 1);
  SetWord16(kStoredSaveOnLeave, 1);
  EXPECT_EQ(CallCdecl(sub_000845D0, {}, {.eax = 1, .ecx = s}), 0u);
  EXPECT_EQ(Word16(work::kSaveOnLeave), 1);
  SetWord16(work::kSaveOnLeave, 0);
  EXPECT_EQ(CallCdecl(sub_000845D0, {}, {.eax = 0, .ecx = s}), 0u);
  EXPECT_EQ(Word16(kStoredSaveOnLeave), 0);
}

TEST_F(SwitchesTest, OpeningTheOptionsAndTheMusicPanel) {
  // MenuScreen is needed because opening also fades in the eight panel elements. Page 7, row 5 and
  // the flag are leftovers that opening must replace with page 0, row 1 and no flags.
  const uint32_t s = MenuScreen(7, 5);
  guest::Write32(s + page::kFlags, 1);
  EXPECT_EQ(CallCdecl(sub_00083F20, {}, {.eax = s}), 0u);
  EXPECT_EQ(At(s, page::kPage), 0u);
  EXPECT_EQ(At(s, page::kCursorRow), 1u);
  EXPECT_EQ(At(s, page::kFlags), 0u);
  EXPECT_EQ(At(s, page::kCountdown), 20u);
  EXPECT_EQ(F(At(s, kPanelsA), field::kTargetColour), kPanelsAColour);
  EXPECT_EQ(F(At(s, kPanelsB + 12), field::kTargetColour), kPanelsBColour);
  EXPECT_EQ(F(At(s, kPanelsB + 12), field::kChannels) & 4, 4u);
  const uint32_t m = MenuScreen(1, 3);
  SetWord16(work::kPage8Value, 6);
  // Opens page 8 from another page and resets its value from 6 to 0. The two openings broadcast 4
  // and then 10.
  EXPECT_EQ(CallCdecl(sub_00084FD0, {}, {.eax = m}), 0u);
  EXPECT_EQ(At(m, page::kPage), 8u);
  EXPECT_EQ(Word16(work::kPage8Value), 0);
  EXPECT_EQ(Y(Row(m, 1), field::kY), -72);
  EXPECT_EQ(Seen().broadcast_parameters, (std::vector<uint32_t>{4, 10}));
}

// The answer is the masked bit and not a plain 1: index 4 gives 0x10. Index 0 passes without its
// bit being set, and index 15 never passes.
TEST_F(SwitchesTest, UnlockTestReadsItsTableOnlyBelowTwenty) {
  guest::Write32(kItemUnlocks, 0x10);
  EXPECT_EQ(CallCdecl(sub_00085330, {}, {.eax = 0}), 1u);
  EXPECT_EQ(CallCdecl(sub_00085330, {}, {.eax = 4}), 0x10u);
  EXPECT_EQ(CallCdecl(sub_00085330, {}, {.eax = 5}), 0u);
  EXPECT_EQ(CallCdecl(sub_00085330, {}, {.eax = 15}), 0u);
  guest::Fill(0x853DC + 4 * 20, 0xFF, 64);  // a table that is not there
  EXPECT_EQ(CallCdecl(sub_00085330, {}, {.eax = 20}), 0u);
  // Refused as well, so the limit is compared unsigned; as a signed -1 it would pass a test for
  // below twenty.
  EXPECT_EQ(CallCdecl(sub_00085330, {}, {.eax = 0xFFFFFFFF}), 0u);
}

// Locked rows get colour 0 in both modes. Row 4 is unlocked and under the cursor, so mode 1 makes
// it orange and mode 0 dims it to 0x202020FF.
TEST_F(SwitchesTest, OnlyRowFourShowsWithBitSixOfTheUnlockWord) {
  for (uint32_t mode : {1u, 0u}) {
    const uint32_t s = Screen(9, 4);
    guest::Write32(kChoiceUnlocks, 0x40);
    EXPECT_EQ(CallCdecl(sub_00085430, {s}, {.eax = mode}), 0u);
    for (uint32_t r = 2; r <= 8; ++r) {
      const uint32_t want = r != 4 ? 0 : mode == 1 ? kOrange : 0x202020FF;
      EXPECT_EQ(F(Row(s, r), field::kColour), want) << mode << " " << r;
    }
  }
  const uint32_t s = Screen(9, 4);
  guest::Write32(Row(s, 3) + field::kColour, 0x1234);
  // Any other mode leaves the colours alone, which the marker in row 3 shows.
  EXPECT_EQ(CallCdecl(sub_00085430, {s}, {.eax = 2}), 0u);
  EXPECT_EQ(F(Row(s, 3), field::kColour), 0x1234u);
}

TEST_F(SwitchesTest, TheRowLoopEntriesContinueFromTheirRow) {
  guest::Write32(kChoiceUnlocks, 0x3FFF & ~0x200u);  // row 6 locked
  for (X86Function fn : {sub_00085453, sub_000854F9}) {
    const uint32_t s = Screen(9, 7);
    ctx().ebp = s;
    // The loop is entered at row 5 with the colour for open rows in edx and the one for locked
    // rows in edi. Row 4 lies before the entry and keeps its 0. Only the first entry point gives
    // the cursor row 7 its orange; the second uses edx there too.
    EXPECT_EQ(CallCdecl(fn, {}, {.ecx = 5, .edx = 0x11111111, .edi = 0x22}), 0u);
    EXPECT_EQ(F(Row(s, 4), field::kColour), 0u);
    EXPECT_EQ(F(Row(s, 5), field::kColour), 0x11111111u);
    EXPECT_EQ(F(Row(s, 6), field::kColour), 0x22u);
    EXPECT_EQ(F(Row(s, 7), field::kColour), fn == sub_00085453 ? kOrange : 0x11111111u);
  }
}

// Jumps into the leave step's cell loop with its frame on the stack: three
// words, the rows left, then the return address.
uint32_t g_rows_left = 0;
// Calls the loop entry without pushing another return address, so its guest return uses the one
// already beneath these words and goes back to the test's call.
void IntoCellLoop(X86Context& ctx, uint8_t* base) {
  guest::Push(ctx, g_rows_left);
  for (int i = 0; i < 3; ++i) guest::Push(ctx, 0xF0F0F0F0);
  sub_00082F4D(ctx, base);
}

TEST_F(SwitchesTest, TheCellLoopEntryFinishesTheRecordsPageLeaving) {
  const uint32_t s = Screen(4, 1);
  const auto cell = [&](uint32_t row, uint32_t column) {
    // Cells lie row by row, 18 to a row, so row 3, column 4 is word 58.
    return At(s, page::kCells + 4 * (18 * row + column));
  };
  guest::Write32(cell(3, 4) + field::kHeight, 10);
  g_rows_left = 15;  // rows 3..17, from column 4 of row 3
  // The registers are the loop's state in mid-run: ecx the address of the current cell pointer,
  // edx the 14 cells left in row 3 (columns 4 to 17), ebx the screen, esi the frame count and edi
  // the channel bits to set.
  EXPECT_EQ(CallCdecl(IntoCellLoop, {},
                      {.ecx = s + page::kCells + 4 * (18 * 3 + 4),
                       .edx = 14,
                       .ebx = s,
                       .esi = 12,
                       .edi = 0x2000000}),
            0u);
  // The cell just before the entry point must not be touched.
  EXPECT_EQ(F(cell(3, 3), field::kChannels), 0u);
  EXPECT_EQ(F(cell(3, 4), field::kTargetY), Fixed(520));
  for (const auto& [row, column] : {std::pair{3u, 4u}, {4u, 0u}, {17u, 17u}}) {
    EXPECT_EQ(F(cell(row, column), field::kChannels), 0x2000000u);
    EXPECT_EQ(F(cell(row, column), field::kMoveFrames), 12u);
  }
  // Once the cells are done, control runs on into the column heads, the panel's fade and the
  // countdown, all with the same 12 frames.
  EXPECT_EQ(F(At(s, page::kColumns + 4 * 17), field::kMoveFrames), 12u);
  EXPECT_EQ(F(At(s, page::kPanel), field::kTargetColour), 128u);
  EXPECT_EQ(F(At(s, page::kPanel), field::kFadeFrames), 12u);
  EXPECT_EQ(F(At(s, page::kPanel), field::kChannels), 4u);
  EXPECT_EQ(At(s, page::kCountdown), 12u);
}

}  // namespace
}  // namespace pages_test
