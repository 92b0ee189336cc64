/*
 * Checks which text each row element shows for the current working values. Most tests fill the
 * text tables with words that encode their own address, set working values, call the routine
 * through Texts, and read back the text field of the row elements. A match then proves both the
 * table row and the index the routine used. The sound page differs: its texts are formatted into
 * or picked from fixed 128-byte slots. The last test enters the code at two further addresses with
 * hand-made registers and stack.
 */
#include "game/frontend/options/page_widgets.h"
#include "runtime/hle/crt/printf.h"
#include "tests/game-frontend-options/options_fixture.h"

GUEST_DECLARE(0007E97A);
GUEST_DECLARE(0007EB98);

namespace options_test {
namespace {

class ValueTextsTest : public OptionsTest {
 protected:
  // Only the record travels on the stack; page, column and menu go in EAX, ECX and EDX. The
  // controller page works on the menu, so its calls pass 0 as the record.
  void Texts(uint32_t page_number, uint32_t record, uint32_t column = 0, uint32_t menu = 0) {
    CallCdecl(sub_0007E540, {record}, {.eax = page_number, .ecx = column, .edx = menu});
  }
  // Text table words that name themselves: entry i of a table holds 0xA0000000 + address.
  static void SelfNamed(uint32_t from, uint32_t bytes) {
    for (uint32_t a = from; a < from + bytes; a += 4) guest::Write32(a, 0xA0000000u + a);
  }
  static uint32_t Shown(uint32_t record, uint32_t offset) {
    return F(At(record, offset), field::kText);
  }
};

TEST_F(ValueTextsTest, RowsShowTheTextOfTheirWorkingValue) {
  SelfNamed(0x955220, 0x100);
  const uint32_t s = Screen(1);
  SetWord16(work::kGeneral, 2);
  SetWord16(work::kLevelPair, 4);
  SetWord16(work::kRoundsFlag, 1);
  Texts(1, s);
  EXPECT_EQ(Shown(s, page::kRows), 0xA0000000u + 0x955220);
  // Each row owns 32 bytes of the table, eight words, so the expected address is 0x955220 + 32 *
  // row + 4 * value. Row 1 with value 2 gives 0x955240 + 8.
  EXPECT_EQ(Shown(s, page::kRows + 4), 0xA0000000u + 0x955240 + 8);
  EXPECT_EQ(Shown(s, page::kRows + 8), 0xA0000000u + 0x955260 + 16);
  EXPECT_EQ(Shown(s, page::kRows + 20), 0xA0000000u + 0x9552C0 + 4);
  EXPECT_EQ(Shown(s, page::kRows + 28), 0xA0000000u + 0x955300);
  EXPECT_EQ(F(At(s, page::kRows), field::kTargetY), 48u << 16);
}

TEST_F(ValueTextsTest, ControllerRowsShowPortValuesAndNoButtonAsTheEighthText) {
  // Thirteen rows of eight words, one table row for each of the 13 elements in a column.
  SelfNamed(0x955320, 13 * 32);
  const uint32_t menu = PortMenu();
  SetWord16(work::Button(0, 1), 7);
  SetWord16(work::Button(1, 0), 3);
  SetWord16(work::Button(0, 0) + work::kVibration, 1);
  Texts(2, 0, 0, menu);
  Texts(2, 0, 1, menu);
  auto text = [&](uint32_t column, uint32_t row) {
    return F(At(menu, 52 * column + 4 * row), field::kText) - 0xA0000000u;
  };
  // Button word 1 feeds row 3 and word 0 feeds row 2, so a row is the word number plus 2. Value 7
  // picks the eighth and last word of the row, the text for no button.
  EXPECT_EQ(text(0, 3), 0x955320u + 32 * 3 + 4 * 7);
  EXPECT_EQ(text(1, 2), 0x955320u + 32 * 2 + 4 * 3);
  EXPECT_EQ(text(0, 10), 0x955320u + 32 * 10 + 4);
  // Row 1 shows the column's own number: index 0 for column 0, index 1 for column 1.
  EXPECT_EQ(text(0, 1), 0x955320u + 32);
  EXPECT_EQ(text(1, 1), 0x955320u + 32 + 4);
  EXPECT_EQ(F(At(menu, 0), field::kTargetY), 43u << 16);
  EXPECT_EQ(F(At(menu, 4 * 9), field::kTargetX), 34u << 16);
  EXPECT_EQ(F(At(menu, 52 + 4 * 9), field::kTargetX), 0u);  // column 1 only gets texts
}

TEST_F(ValueTextsTest, UnknownColumnsAndPagesWriteNothing) {
  SelfNamed(0x955320, 13 * 32);
  const uint32_t menu = PortMenu();
  const uint32_t s = Screen(10);
  Texts(2, s, 2, menu);
  Texts(10, s, 0, menu);
  Texts(6, s, 0, menu);
  // The 104 bytes span both columns of 13 element pointers, so a write to either one would show.
  for (uint32_t o = 0; o < 104; o += 4) EXPECT_EQ(F(At(menu, o), field::kText), 0u) << o;
  for (uint32_t o = page::kMenuRows; o < page::kRows + 40; o += 4)
    EXPECT_EQ(F(At(s, o), field::kText), 0u) << o;
}

TEST_F(ValueTextsTest, SoundPageFormatsItsValuesAndPicksPreparedTexts) {
  WriteString(0x1475C0, "A %d%%");
  WriteString(0x1475A4, "B %d%%");
  WriteString(0x147588, "No.%02d");
  const uint32_t s = Screen(3);
  SetWord16(work::kVolumeA, 75);
  SetWord16(work::kVolumeB, 0);
  SetWord16(work::kSoundPrinted, 8);
  SetWord16(work::kSoundShown1, 2);
  SetWord16(work::kSoundBank, 5);
  Texts(3, s);
  EXPECT_EQ(Text(0x9563C0), "A 75%");
  EXPECT_EQ(Text(0x9572C0), "B 0%");
  // The stored number counts from 0 and the text from 1, so 8 prints as 09.
  EXPECT_EQ(Text(0x95AEC0), "No.09");
  // Each row has 30 slots of 128 bytes, 0xF00 in all. Row 6 slot 0 is therefore 0x9554C0 + 0x5A00
  // = 0x95AEC0, the buffer the number was just printed into.
  auto slot = [](uint32_t row, uint32_t k) { return 0x9554C0u + 128 * (30 * row + k); };
  EXPECT_EQ(Shown(s, page::kRows + 4), slot(1, 0));
  EXPECT_EQ(Shown(s, page::kRows + 20), slot(5, 2));
  EXPECT_EQ(Shown(s, page::kRows + 24), slot(6, 2));
  EXPECT_EQ(Shown(s, page::kRows + 28), slot(7, 5));
  EXPECT_EQ(Shown(s, page::kRows + 32), slot(8, 0));
  // With 2 the row picked a prepared slot although the number had been printed all the same; 0
  // makes it show the printed slot.
  SetWord16(work::kSoundShown1, 0);
  Texts(3, s);
  EXPECT_EQ(Shown(s, page::kRows + 24), 0x95AEC0u);  // the freshly formatted text
}

TEST_F(ValueTextsTest, SecondEntriesGiveTheBodiesResults) {
  SelfNamed(0x95DD08, 0x100);
  const uint32_t s = Screen(8);
  SetWord16(work::kPage8Value, 3);
  CallCdecl(sub_0007EB98, {s});
  EXPECT_EQ(Shown(s, page::kRows + 4), 0xA0000000u + 0x95DD5C + 12);
  EXPECT_EQ(F(At(s, page::kRows), field::kTargetY), 48u << 16);

  // The sound row loop from row 4 with its frame of text numbers: nine
  // numbers below the return address, the ScreenRecord above it.
  const uint32_t t = Screen(3);
  const uint32_t frame = ctx().esp - 64;
  const uint32_t saved_esp = ctx().esp;
  ctx().esp = frame;
  for (uint32_t r = 0; r < 9; ++r) guest::Write32(frame + 4 * r, r);
  guest::Write32(frame + 36, guest::kReturnMarker);
  guest::Write32(frame + 40, t);
  ctx().eax = 4;
  ctx().edx = 0;
  ctx().ebx = 48u << 16;
  sub_0007E97A(ctx(), nullptr);
  // The routine must drop the nine numbers (36 bytes) and its return address (4 bytes), leaving
  // ESP at the record argument, which the caller removes.
  EXPECT_EQ(ctx().esp, frame + 40);
  ctx().esp = saved_esp;
  // Row 3 lies before the starting row, so it must stay untouched while rows 4 to 8 get their
  // texts.
  EXPECT_EQ(Shown(t, page::kRows + 12), 0u);
  EXPECT_EQ(Shown(t, page::kRows + 16), 0x9554C0u + 128 * (30 * 4 + 4));
  EXPECT_EQ(Shown(t, page::kRows + 32), 0x9554C0u + 128 * (30 * 8 + 8));
  EXPECT_EQ(F(At(t, page::kRows), field::kTargetY), 48u << 16);
}

}  // namespace
}  // namespace options_test
