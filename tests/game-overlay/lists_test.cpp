// Display lists: every writer's bytes, the frame they share, and the list
// state setters.
#include <gmock/gmock.h>

#include <functional>

#include "tests/game-overlay/overlay_fixture.h"

namespace overlay_test {
namespace {

using testing::ElementsAreArray;

// A fresh list is the current one, which is where the writers append. start_ is kept apart from
// the list because the cursor moves with every record.
class Lists : public OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    list_ = MakeList(0x100);
    start_ = Cursor(list_);
  }
  // The record just written: from the start to the cursor, then the 0.
  Bytes Written() const {
    // The closing 0 lies at the cursor, not before it, so it is not part of the answer and tests
    // read it separately. A writer that refuses its record gives an empty result.
    const uint32_t n = Cursor(list_) - start_;
    return ReadBytes(start_, n);
  }

  uint32_t list_ = 0, start_ = 0;
};

// One writer call and the bytes it must append. The number of arguments decides how the test makes
// the call, so it has to be 0 to 4, or 7.
struct Golden {
  const char* name;
  X86Function writer;
  std::vector<uint32_t> args;
  Bytes bytes;
};

TEST_F(Lists, EveryWriterAppendsItsRecordAndAnUnadvancedZero) {
  const uint32_t T = 0x11223344, G = 0x55667788;
  // Most operands are cut to their field and stored high byte first: 630 is 0x0276 and becomes 2,
  // 0x76. The third argument of 134 goes low byte first instead, so 0x00100800 becomes 0, 8, 0x10,
  // 0. For 130 the low four bits of the second argument give the width and the high four the
  // style: 12345 in width 3 is "345" with style 0 and "999" with style 2. Width 0 takes as many
  // digits as the number needs.
  const std::vector<Golden> goldens = {
      {"129 address", sub_000B3A50, {0x00961340}, {129, 0x00, 0x96, 0x13, 0x40}},
      {"130 zero-filled", sub_000B3B40, {7, 0x13}, {130, 3, '0', '0', '7', 0}},
      {"130 lowest digits", sub_000B3B40, {12345, 0x03}, {130, 3, '3', '4', '5', 0}},
      {"130 nines", sub_000B3B40, {12345, 0x23}, {130, 3, '9', '9', '9', 0}},
      {"130 zero", sub_000B3B40, {0, 0}, {130, 1, '0', 0}},
      {"130 blank-filled", sub_000B3B40, {42, 0x04}, {130, 4, ' ', ' ', '4', '2', 0}},
      {"130 unsigned",
       sub_000B3B40,
       {0x80000000u, 0},
       {130, 10, '2', '1', '4', '7', '4', '8', '3', '6', '4', '8', 0}},
      {"131", sub_000B3C40, {0x108, 0x210, 0xFFFFFFFD}, {131, 8, 0x10, 0xFD}},
      {"132", sub_000B3CA0, {12, 24}, {132, 12, 24}},
      {"133", sub_000B3D00, {3}, {133, 3}},
      {"134 native metrics",
       sub_000B3D50,
       {1, T, 0x00100800, G},
       {134, 1, 0x11, 0x22, 0x33, 0x44, 0x00, 0x08, 0x10, 0x00, 0x55, 0x66, 0x77, 0x88}},
      {"135", sub_000B3DE0, {0x10203040}, {135, 0x10, 0x20, 0x30, 0x40}},
      {"136", sub_000B3E40, {1, 2, 3}, {136, 1, 2, 3}},
      {"137", sub_000B3EA0, {0x80}, {137, 0x80}},
      {"138", sub_000B3EF0, {1}, {138, 1}},
      {"139", sub_000B3FA0, {0xFFFFFFFE, 300}, {139, 0xFF, 0xFE, 0x01, 0x2C}},
      {"140 step -1", sub_000B4080, {0xFF}, {140, 0xFF}},
      {"141", sub_000B40D0, {2}, {141, 2}},
      {"142", sub_000B4120, {0x16}, {142, 0x16}},
      {"143", sub_000B4170, {0x30}, {143, 0, 0, 0, 0x30}},
      {"144", sub_000B41D0, {0xFFFFFFFB}, {144, 0xFF, 0xFF, 0xFF, 0xFB}},
      {"145", sub_000B4230, {0x80}, {145, 0, 0, 0, 0x80}},
      {"146", sub_000B3F40, {2, 3, 4}, {146, 2, 3, 4}},
      {"147", sub_000B4290, {1, 2, 3, 4}, {147, 0, 1, 0, 2, 0, 3, 0, 4}},
      {"148", sub_000B4360, {0x01020304, 5, 0xFFFFFFFF}, {148, 1, 2, 3, 4, 0, 5, 0xFF, 0xFF}},
      {"149", sub_000B4400, {1, 2}, {149, 0, 0, 0, 1, 0, 0, 0, 2}},
      {"150", sub_000B4470, {3, 4}, {150, 0, 0, 0, 3, 0, 0, 0, 4}},
      {"151", sub_000B44E0, {5, 6}, {151, 0, 0, 0, 5, 0, 0, 0, 6}},
      {"152", sub_000B4550, {10, 630, 20, 460}, {152, 0, 10, 2, 0x76, 0, 20, 1, 0xCC}},
      {"153 clips negatives",
       sub_000B4620,
       {0xFFFFFFFF, 5, 0xFFFFFFFE, 6},
       {153, 0, 0, 0, 5, 0, 0, 0, 6}},
      {"155", sub_000B4770, {}, {155}},
      {"156",
       sub_000B47B0,
       {105, 320, 240, 0xFF8000FF, 64, 32, 0x030201},
       {156, 0, 105, 1, 0x40, 0, 0xF0, 0xFF, 0x80, 0, 0xFF, 0, 64, 0, 32, 3, 2, 1}},
      {"158", sub_000B4020, {0xFFFFFF00}, {158, 0xFF, 0x00}},
  };
  for (const Golden& g : goldens) {
    SCOPED_TRACE(g.name);
    // Each writer starts at the same place, so one record's length does not affect the next and
    // the list never fills up.
    guest::Write32(list_ + stream::kCursor, start_);
    // The filler is not 0, so a 0 found at the cursor was put there by the writer. 0x40 bytes
    // reach past the longest record, which is 18.
    guest::Fill(start_, 0xEE, 0x40);
    // The number of arguments is fixed where the call is written, so each count needs its own
    // call. The last branch reads seven, and a row with five or six would read past the end of its
    // arguments.
    switch (g.args.size()) {
      case 0:
        CallCdecl(g.writer, {});
        break;
      case 1:
        CallCdecl(g.writer, {g.args[0]});
        break;
      case 2:
        CallCdecl(g.writer, {g.args[0], g.args[1]});
        break;
      case 3:
        CallCdecl(g.writer, {g.args[0], g.args[1], g.args[2]});
        break;
      case 4:
        CallCdecl(g.writer, {g.args[0], g.args[1], g.args[2], g.args[3]});
        break;
      default:
        CallCdecl(g.writer,
                  {g.args[0], g.args[1], g.args[2], g.args[3], g.args[4], g.args[5], g.args[6]});
    }
    EXPECT_THAT(Written(), ElementsAreArray(g.bytes));
    EXPECT_EQ(guest::Read8(Cursor(list_)), 0) << "the stream is closed by 0";
  }
}

TEST_F(Lists, AStringIsCopiedIntoTheListAndDrawnFromTheCopy) {
  CallCdecl(sub_000B3D00, {3});  // P is not the buffer's start
  const uint32_t p = Cursor(list_);
  CallCdecl(sub_000B3AB0, {Text("abc")});
  // The text starts right after the 157 byte. The 129 record points at this copy and not at the
  // caller's string, so the caller's memory may change before the list is played.
  const uint32_t copy = p + 1;
  EXPECT_THAT(ReadBytes(p, 11),
              ElementsAreArray(Bytes{157, 'a', 'b', 'c', 0, 129, uint8_t(copy >> 24),
                                     uint8_t(copy >> 16), uint8_t(copy >> 8), uint8_t(copy), 0}));
  // 5 bytes for the text record, its op and closing 0 included, and 5 for the address record.
  EXPECT_EQ(Cursor(list_), p + 10);

  start_ = Cursor(list_);
  CallCdecl(sub_000B3AB0, {Text("")});
  EXPECT_EQ(Written().size(), 2u + 5u) << "an empty string makes a 2-byte record";
}

TEST_F(Lists, TheCursorSaveRecordReservesItsAreaUnwritten) {
  // Filler that shows which bytes the writer touches. The 20 bytes from +5 to +24 must keep it,
  // since the area is filled only when the list is played, while the closing 0 still lands behind
  // it at +25.
  guest::Fill(start_, 0xAB, 0x40);
  CallCdecl(sub_000B46F0, {1, 0xFFFFFFFF});
  EXPECT_EQ(Cursor(list_), start_ + 25);
  EXPECT_THAT(ReadBytes(start_, 5), ElementsAreArray(Bytes{154, 0, 1, 0xFF, 0xFF}));
  EXPECT_EQ(ReadBytes(start_ + 5, 20), Bytes(20, 0xAB));
  EXPECT_EQ(guest::Read8(start_ + 25), 0);
}

TEST_F(Lists, NothingIsWrittenWhenSuppressedWithoutAListOrWithoutACursor) {
  // Each entry takes away one of the three things a writer needs. The last one captures this
  // because it changes the test's own list.
  const std::vector<std::pair<const char*, std::function<void()>>> blockers = {
      {"suppressed", [] { guest::Write32(kDisplaySuppress, 1); }},
      {"no list", [] { guest::Write32(kStreamCurrent, 0); }},
      {"no cursor", [this] { guest::Write32(list_ + stream::kCursor, 0); }},
  };
  for (const auto& [name, block] : blockers) {
    SCOPED_TRACE(name);
    // The block before has left its damage behind, so all three conditions are made good first;
    // otherwise a later case would pass for an earlier case's reason.
    guest::Write32(kDisplaySuppress, 0);
    guest::Write32(kStreamCurrent, list_);
    guest::Write32(list_ + stream::kCursor, start_);
    guest::Fill(start_, 0xEE, 16);
    block();
    // Read after the block, because in the last case the cursor to be kept is 0 and not the list's
    // start.
    const uint32_t cursor = Cursor(list_);
    // Three writers of different kinds: a fixed record, a copied string and a formatted number.
    CallCdecl(sub_000B3D00, {3});
    CallCdecl(sub_000B3AB0, {Text("x")});
    CallCdecl(sub_000B3B40, {5, 0});
    EXPECT_EQ(Cursor(list_), cursor);
    EXPECT_EQ(ReadBytes(start_, 16), Bytes(16, 0xEE));
  }
}

// The closing 0 counts against the size, so a list of 8 bytes holds at most 7 bytes of records. A
// refused record leaves the cursor where it was, and a shorter one may still follow.
TEST_F(Lists, ARecordThatWouldPassTheBuffersEndIsNotWritten) {
  const uint32_t small = MakeList(8);
  const uint32_t begin = Cursor(small);
  CallCdecl(sub_000B4400, {1, 2});  // 9 bytes and the 0: too long
  EXPECT_EQ(Cursor(small), begin);
  CallCdecl(sub_000B4170, {1});  // 5 bytes and the 0 fit
  EXPECT_EQ(Cursor(small), begin + 5);
  CallCdecl(sub_000B3E40, {1, 2, 3});  // 4 and the 0 would end at 10 > 8
  EXPECT_EQ(Cursor(small), begin + 5);
  CallCdecl(sub_000B3D00, {3});  // 2 and the 0 end exactly at the buffer's end
  EXPECT_EQ(Cursor(small), begin + 7);
  CallCdecl(sub_000B3AB0, {Text("")});  // 7 more: the pair is left out whole
  EXPECT_EQ(Cursor(small), begin + 7);
}

TEST_F(Lists, ANewListStartsEmptyWithTheDefaultsAndAZeroSizeListTakesNothing) {
  // The style and the list get different fillers, so bytes that the set-up leaves alone can be
  // told from bytes it writes, zeros included.
  guest::Fill(kDefaultStyle, 0x77, 20);
  const uint32_t list = Alloc(kStreamBytes);
  guest::Fill(list, 0x99, kStreamBytes);
  // The list's address goes in esi and only the size is passed on the stack.
  CallCdecl(sub_000B3950, {0x40}, {.esi = list});
  const uint32_t buffer = guest::Read32(list + stream::kBuffer);
  // Fatal on failure, since the buffer is read from next.
  ASSERT_NE(buffer, 0u);
  EXPECT_EQ(guest::Read32(kStreamCurrent), list);
  EXPECT_EQ(ReadBytes(buffer, 0x40), Bytes(0x40, 0));
  EXPECT_EQ(guest::Read32(list + stream::kSize), 0x40u);
  EXPECT_EQ(guest::Read32(list + stream::kStart), buffer);
  EXPECT_EQ(guest::Read32(list + stream::kCursor), buffer);
  EXPECT_EQ(ReadBytes(list + 8, 24), Bytes(24, 0));
  EXPECT_EQ(guest::Read32(list + stream::kStyle), kDefaultStyle);
  EXPECT_EQ(guest::Read32(list + stream::kPassSetup), kDefaultPassSetup);
  // Seven of these eight bytes are set; the last keeps its filler, so the set-up does not write
  // there.
  EXPECT_THAT(ReadBytes(list + 48, 8), ElementsAreArray(Bytes{16, 16, 0, 0, 0, 0, 0, 0x99}));
  // Only the bytes at 2, 4, 5 and 7 become 16 and the last four 0xFF. The others must keep what
  // they held, because the style is shared between lists.
  EXPECT_THAT(
      ReadBytes(kDefaultStyle, 12),
      ElementsAreArray(Bytes{0x77, 0x77, 16, 0x77, 16, 16, 0x77, 16, 0xFF, 0xFF, 0xFF, 0xFF}));

  // A size of 0 gets no buffer, and its cursor of 0 is what turns the writers away afterwards, as
  // in the "no cursor" case above.
  const uint32_t empty = MakeList(0);
  for (uint32_t field : {stream::kBuffer, stream::kSize, stream::kStart, stream::kCursor})
    EXPECT_EQ(guest::Read32(empty + field), 0u);
  CallCdecl(sub_000B3D00, {3});
  EXPECT_EQ(Cursor(empty), 0u);
}

TEST_F(Lists, ListsWithoutHeapRoomHaveNoBuffer) {
  const uint32_t list = Alloc(kStreamBytes);
  // Asks for 1 MiB, more than the heap can give. The list is still usable by the writers in the
  // sense that they find no cursor and write nothing.
  CallCdecl(sub_000B3950, {0x100000}, {.esi = list});
  EXPECT_EQ(guest::Read32(list + stream::kBuffer), 0u);
  EXPECT_EQ(Cursor(list), 0u);
}

TEST_F(Lists, FreeingAListClearsTheCurrentOneWhicheverItWasAndReturnsBothBlocks) {
  // Taken after SetUp has made its own list, so only the second list lies between the two
  // readings. They can match only if the list's record and its buffer are both given back.
  const uint32_t free_before = CallCdecl(sub_0007A1D0, {kGameHeap});
  const uint32_t other = MakeList(0x20);
  // Making the second list made it current, so the first is put back. The free below then names a
  // list that is not current, and the current word must be cleared all the same.
  guest::Write32(kStreamCurrent, list_);
  CallCdecl(sub_000B3A10, {other});
  EXPECT_EQ(guest::Read32(kStreamCurrent), 0u);
  EXPECT_EQ(CallCdecl(sub_0007A1D0, {kGameHeap}), free_before);
}

TEST_F(Lists, SettersChangeTheCurrentListAndItsSharedStyle) {
  const uint32_t first = list_;
  // Making this list also sets the default style back to its starting values and makes the list
  // current, so it comes before the setters and the first list is chosen again after it.
  const uint32_t second = MakeList(0x20);  // the same default style
  guest::Write32(kStreamCurrent, first);
  // The size is kept twice: in the style's corners, which both lists point at, and in the list's
  // own bytes.
  CallCdecl(sub_000B3680, {10, 20});
  EXPECT_EQ(guest::Read8(kDefaultStyle + style::kCorner1X), 10);
  EXPECT_EQ(guest::Read8(kDefaultStyle + style::kCorner3Y), 20);
  EXPECT_EQ(guest::Read32(second + stream::kStyle), kDefaultStyle) << "seen through the other list";
  EXPECT_EQ(guest::Read8(first + stream::kCharWidth), 10);
  EXPECT_EQ(guest::Read8(second + stream::kCharWidth), 16) << "the other list's own bytes stay";

  // Also sets the width again, to 8, which the last check of this test relies on. The third
  // argument is kept as a signed byte, so 0xFFFFFFFE reads back as -2.
  CallCdecl(sub_000B3640, {8, 9, 0xFFFFFFFE});
  EXPECT_EQ(static_cast<int8_t>(guest::Read8(first + stream::kDepth)), -2);
  // The colour is one word with the alpha in its low byte. This sets the alpha to 0x80, and the
  // next call fills the upper three bytes without touching it, giving 0x10203080.
  CallCdecl(sub_000B36E0, {0xFFFFFF80});
  CallCdecl(sub_000B3700, {0x10, 0x20, 0x30});
  EXPECT_EQ(guest::Read32(kDefaultStyle + style::kColour), 0x10203080u);
  CallCdecl(sub_000B3740, {0x7F});
  EXPECT_EQ(guest::Read32(kDefaultStyle + style::kColour), 0x1020307Fu);
  // Flags are added and not replaced: 0x12 and then 0x01 leave 0x13.
  CallCdecl(sub_000B3620, {0x12});
  CallCdecl(sub_000B3620, {0x01});
  EXPECT_EQ(guest::Read32(first + stream::kFlags), 0x13u);
  // The three bytes are stored in reverse order of the arguments.
  CallCdecl(sub_000B3770, {1, 2, 3});
  EXPECT_THAT(ReadBytes(first + stream::kPalette, 3), ElementsAreArray(Bytes{3, 2, 1}));

  // Suppression does not stop the setters; no current list does.
  guest::Write32(kDisplaySuppress, 1);
  CallCdecl(sub_000B36C0, {5});
  EXPECT_EQ(guest::Read8(first + stream::kDepth), 5);
  guest::Write32(kStreamCurrent, 0);
  // With a current list these calls would clear the depth and the colour, so the unchanged values
  // below show that nothing was written.
  for (X86Function setter : {sub_000B3620, sub_000B36C0, sub_000B36E0, sub_000B3740})
    CallCdecl(setter, {0});
  CallCdecl(sub_000B3680, {1, 1});
  EXPECT_EQ(guest::Read32(kDefaultStyle + style::kColour), 0x1020307Fu);
  EXPECT_EQ(guest::Read8(first + stream::kDepth), 5);
  // The width is still the 8 set earlier and not the 1 just passed.
  EXPECT_EQ(guest::Read8(kDefaultStyle + style::kCorner1X), 8);
}

}  // namespace
}  // namespace overlay_test
