// Printing into the text list.
#include <gmock/gmock.h>

#include "tests/game-text-list/text_list_fixture.h"

namespace {

using namespace testing_text_list;

class TextListPrint : public TextListTest {};

// SetUp has already created the list with the arguments 7 and 256, so the test only reads the
// state left behind. 10000 in the pen stands for "no position set".
TEST_F(TextListPrint, CreationSetsTheDefaults) {
  ASSERT_NE(array_, 0u);
  EXPECT_EQ(guest::Read32(kFirstArgument), 7u);
  EXPECT_EQ(guest::Read32(kCapacity), 256u);
  EXPECT_EQ(guest::Read32(kNext), array_);
  EXPECT_EQ(guest::ReadF32(kPenX), 10000.0f);
  EXPECT_EQ(guest::ReadF32(kGlyphOffsetY), 24.0f);
  EXPECT_EQ(guest::ReadF32(kScaleX), 12.0f);
  EXPECT_EQ(guest::Read8(kStateByte), 12);
  EXPECT_EQ(guest::Read32(kColour), 0xFFFFFFFFu);
}

// Prints 0 to 254 succeed and the 256th returns -1, leaving the count and the next pointer as they
// were. The last entry's link is 0, which ends the chain.
TEST_F(TextListPrint, ACapacityOf256Takes255Entries) {
  for (int i = 0; i < 255; ++i) ASSERT_EQ(Print("line %d", {static_cast<uint32_t>(i)}), 0) << i;
  const uint32_t next = guest::Read32(kNext);
  EXPECT_EQ(Print("one too many"), -1);
  EXPECT_EQ(guest::Read32(kCount), 255u);
  EXPECT_EQ(guest::Read32(kNext), next);
  EXPECT_EQ(EntryText(254), "line 254");
  EXPECT_EQ(guest::Read32(Entry(253)), Entry(254));
  EXPECT_EQ(guest::Read32(Entry(254)), 0u);
  // The reset returns the array and sets the count to 0, so the next print goes to slot 0 again.
  EXPECT_EQ(CallCdecl(sub_00076200), array_);
  EXPECT_EQ(guest::Read32(kCount), 0u);
  EXPECT_EQ(Print("again"), 0);
  EXPECT_EQ(EntryText(0), "again");
}

// The position is used up by "b": "c" is back at 10000, the same as "a", which never had one.
TEST_F(TextListPrint, ACursorHoldsForOnePrint) {
  Print("a");
  CallCdecl(sub_00075E60, {100, 50});
  Print("b");
  Print("c");
  EXPECT_EQ(X(0), 10000);
  EXPECT_EQ(Y(0), 10000);
  EXPECT_EQ(X(1), 100);
  EXPECT_EQ(Y(1), 50);
  EXPECT_EQ(X(2), 10000);
  EXPECT_EQ(Y(2), 10000);
}

// The negative value tells truncation from rounding down: -10.9 becomes -10, where a floor would
// give -11.
TEST_F(TextListPrint, PenPositionsAreTruncatedTowardZero) {
  guest::WriteF32(kPenX, 10.9f);
  guest::WriteF32(kPenY, -10.9f);
  Print("x");
  EXPECT_EQ(X(0), 10);
  EXPECT_EQ(Y(0), -10);
}

// The colour bytes are packed with the first argument lowest: 1, 2, 3, 4 give 0x04030201. A
// variant's colour or scales hold for its own entry only: entry 2 has the current colour again
// after entry 1 used another.
TEST_F(TextListPrint, VariantsGiveTheirOwnColourAndScales) {
  CallCdecl(sub_00075E80, {0x101, 2, 3, 4});  // the low byte of each
  CallCdecl(sub_00075EB0, {guest::F(6.0f), guest::F(7.0f)});
  Print("current");
  CallCdecl(sub_00075FB0, {0xAABBCCDD, Text("coloured")});
  CallCdecl(sub_00076070, {guest::F(1.5f), guest::F(2.5f), Text("scaled %d"), 9});
  CallCdecl(sub_00076140, {guest::F(3.0f), guest::F(4.0f), 0x11223344, Text("both")});
  const uint32_t colours[] = {0x04030201, 0xAABBCCDD, 0x04030201, 0x11223344};
  const float scales[][2] = {{6, 7}, {6, 7}, {1.5f, 2.5f}, {3, 4}};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(guest::Read32(Entry(i) + 16), colours[i]) << i;
    EXPECT_EQ(guest::ReadF32(Entry(i) + 20), scales[i][0]) << i;
    EXPECT_EQ(guest::ReadF32(Entry(i) + 24), scales[i][1]) << i;
  }
  EXPECT_EQ(EntryText(2), "scaled 9");
}

// With the flag 1 the pen is left unset afterwards. With 0 it stays at the given position, which
// the next print then takes.
TEST_F(TextListPrint, TheFixedTextsAndThePenForTheNext) {
  WriteString(kPlainFormat, "");
  WriteString(kFlagFormat, "*");
  EXPECT_EQ(CallCdecl(sub_000762D0, {30, 40, 1}), 0u);
  EXPECT_EQ(EntryText(0), "*");
  EXPECT_EQ(guest::ReadF32(kPenX), 10000.0f);
  CallCdecl(sub_000762D0, {30, 40, 0});
  EXPECT_EQ(EntryText(1), "");
  Print("placed");
  EXPECT_EQ(X(2), 30);
  EXPECT_EQ(Y(2), 40);
}

TEST_F(TextListPrint, ALongLineKeeps127CharactersAndItsNul) {
  // A known pattern in the next slot shows whether the long text ran on: 127 characters and the
  // NUL fill 128 bytes.
  guest::Fill(Entry(1), 0x5A, kEntrySize);
  Print(std::string(300, 'w'));
  EXPECT_EQ(EntryText(0), std::string(127, 'w'));
  EXPECT_EQ(guest::Read8(Entry(1) + 8), 0x5A);  // the next entry is untouched
}

// Freeing clears the array pointer, and the reset then copies that 0 into the next pointer. A
// print that finds no next entry returns -1 and is not counted.
TEST_F(TextListPrint, WithoutAnArrayNothingIsWritten) {
  CallCdecl(sub_00075E30);
  EXPECT_EQ(guest::Read32(kArray), 0u);
  CallCdecl(sub_00076200);  // the next entry is now 0
  EXPECT_EQ(guest::Read32(kNext), 0u);
  EXPECT_EQ(Print("lost"), -1);
  EXPECT_EQ(guest::Read32(kCount), 0u);
  CallCdecl(sub_00075E30);  // freeing twice is harmless
  CallCdecl(sub_000768C0);  // and drawing draws nothing
  EXPECT_TRUE(Draws().empty());
}

}  // namespace
