// The display-list commands on the overlay's real writers: what each command
// leaves in the current list, how much of the script stack it takes, and the
// styled item built from a record in the program image.
#include <gmock/gmock.h>

#include "game/overlay/overlay.h"
#include "tests/game-script-screens/screens_fixture.h"

// Runs display-list commands against real list writers and compares the exact bytes they append.
// SetUp allocates a list and prepares it; the commands are never handed its address by the tests,
// so that preparation has to come first. Each test notes the list's cursor, runs a command and
// reads back what lies between the old and the new cursor. The script stack pointer and the
// returned script address show how much input the command took.
GUEST_DECLARE(000CFCC0);
GUEST_DECLARE(000B3950);

namespace screens_test {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kFamily = 0xCFCC0;
// These addresses matter as well as the words stored there: record 134 holds the addresses of A
// and B, not their values.
constexpr uint32_t kA = kNotes, kB = kNotes + 4;  // where the operands resolve

class DisplayListCommands : public ScreenTest {
 protected:
  DisplayListCommands() { family_ = kFamily; }
  void SetUp() override {
    ScreenTest::SetUp();
    list_ = CallCdecl(sub_00079FF0, {game::heap::kGameHeap, game::overlay::kStreamBytes});
    // The list goes in through ESI, while 0x1000 is an ordinary stack argument.
    CallCdecl(sub_000B3950, {0x1000}, {.esi = list_});
  }
  uint32_t Cursor() const { return guest::Read32(list_ + game::overlay::stream::kCursor); }
  // The bytes written since `start`.
  Bytes Since(uint32_t start) const {
    // `start` must be an earlier cursor of this same list, because the length is a plain unsigned
    // difference.
    Bytes b(Cursor() - start);
    guest::ReadBytes(start, b.data(), b.size());
    return b;
  }

  uint32_t list_ = 0;
};

// A command's operands and stack words, the bytes it must append, and the number of words it must
// pop.
struct Row {
  uint32_t body;
  bool uses_a;
  uint32_t a, b;
  std::vector<uint32_t> stack;  // top first
  Bytes bytes;
  uint32_t pops;
};

// The first byte of a record is its number; values are then cut to a byte or a half, so the inputs
// carry extra high bits that must vanish, as when 0x1FF is written as 0xFF.
TEST_F(DisplayListCommands, EachCommandWritesItsRecordAndPopsWhatItTook) {
  // In the first row B = 0x13 gives a width of 3 and, through bit 0x10, leading zeros: 7 becomes
  // "007". 0xD00ED inverts its word, so 0x0000F0F0 is written as FF FF 0F 0F. In the rows with two
  // stack words and four halves, the deeper word is written before the top one: 1, 2, 4, 3.
  const std::vector<Row> rows = {
      {0xCFD32, true, 7, 0x13, {}, {130, 3, '0', '0', '7', 0}, 0},
      {0xCFDB7, true, 0x1FF, 0x102, {}, {132, 0xFF, 0x02}, 0},
      {0xCFD6A, true, 0x108, 0x210, {0x3FD}, {131, 8, 0x10, 0xFD}, 1},
      {0xCFDF3, false, 0, 0x103, {}, {133, 3}, 0},
      {0xCFE21,
       true,
       1,
       2,
       {0x00100800, 0x1FF},
       {134, 0xFF, 0x00, 0x9B, 0xFB, 0x40, 0x00, 0x08, 0x10, 0x00, 0x00, 0x9B, 0xFB, 0x44},
       2},
      {0xCFE6A, false, 0, 0x10203040, {}, {135, 0x10, 0x20, 0x30, 0x40}, 0},
      {0xCFE96, true, 0x101, 0x202, {0x303}, {136, 1, 2, 3}, 1},
      {0xCFEE3, false, 0, 0x180, {}, {137, 0x80}, 0},
      {0xCFF11, false, 0, 0x101, {}, {138, 1}, 0},
      {0xCFF3F, true, 4, 5, {6}, {146, 4, 5, 6}, 1},
      {0xCFF8C, true, 0x18001, 0x2FFFF, {}, {139, 0x80, 0x01, 0xFF, 0xFF}, 0},
      {0xCFFCA, false, 0, 0x1AB, {}, {140, 0xAB}, 0},
      {0xCFFF8, false, 0, 0x1CD, {}, {141, 0xCD}, 0},
      {0xD0026, true, 0x1105, 0x2206, {}, {140, 5, 141, 6}, 0},
      {0xD0067, false, 0, 0x109, {}, {142, 9}, 0},
      {0xD0095, false, 0, 0xA0B0C0D0, {}, {143, 0xA0, 0xB0, 0xC0, 0xD0}, 0},
      {0xD00C1, false, 0, 0x0000F0F0, {}, {144, 0, 0, 0xF0, 0xF0}, 0},
      {0xD00ED, false, 0, 0, {}, {144, 0xFF, 0xFF, 0xFF, 0xFF}, 0},
      {0xD00ED, false, 0, 0x0000F0F0, {}, {144, 0xFF, 0xFF, 0x0F, 0x0F}, 0},
      {0xD011B, false, 0, 0x01020304, {}, {145, 1, 2, 3, 4}, 0},
      {0xD0147, true, 0x10001, 0x20002, {0x30003, 0x40004}, {147, 0, 1, 0, 2, 0, 4, 0, 3}, 2},
      {0xD0293, true, 0x10001, 0x20002, {0x30003, 0x40004}, {152, 0, 1, 0, 2, 0, 4, 0, 3}, 2},
      {0xD02EA, true, 0x10001, 0x20002, {0x30003, 0x40004}, {153, 0, 1, 0, 2, 0, 4, 0, 3}, 2},
      {0xD019E, true, 0x10203, 0x40506, {0xA1B2C3D4}, {148, 0xA1, 0xB2, 0xC3, 0xD4, 2, 3, 5, 6}, 1},
      {0xD01EB,
       true,
       0x11223344,
       0x55667788,
       {},
       {149, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88},
       0},
      {0xD0223, true, 1, 2, {}, {150, 0, 0, 0, 1, 0, 0, 0, 2}, 0},
      {0xD025B, true, 3, 4, {}, {151, 0, 0, 0, 3, 0, 0, 0, 4}, 0},
      {0xD0341,
       true,
       0x10102,
       0x20304,
       {},
       {154, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       0},
      // The farthest entry is a signed half, the fourth an unsigned one.
      {0xD038D,
       true,
       0x10001,
       0x20002,
       {0x00ABCDEF, 0xFFFF, 0x12345, 0xCAFEBABE, 0xFFFF},
       {156, 0, 1, 0, 2, 0xFF, 0xFF, 0xCA, 0xFE, 0xBA, 0xBE, 0x23, 0x45, 0xFF, 0xFF, 0xAB, 0xCD,
        0xEF},
       5},
  };
  for (const Row& r : rows) {
    const Emitted e = r.uses_a ? OpAB(r.body, r.a, r.b) : OpB(r.body, r.b);
    // The row lists the top of the stack first, so the words are pushed from the back.
    for (auto it = r.stack.rbegin(); it != r.stack.rend(); ++it) PushWord(*it);
    // Taken after the pushes, so the later difference counts only the command's own pops, at 4
    // bytes each.
    const uint32_t sp = Sp(), start = Cursor();
    EXPECT_EQ(Run(sub_000CFCC0, e), e.end) << std::hex << r.body;
    EXPECT_EQ(Since(start), r.bytes) << std::hex << r.body;
    EXPECT_EQ(Sp(), sp + 4 * r.pops) << std::hex << r.body;
    EXPECT_EQ(guest::Read8(Cursor()), 0) << "the list stays closed";
  }
}

// Neither command has operands. The text command must step over its string to the next
// instruction, and the bare one over its own single word.
TEST_F(DisplayListCommands, InlineTextAndTheBareCommandGoOnPastThemselves) {
  const uint32_t op = tables().Op(kFamily);
  const uint32_t text = img().Raw(op, tables().SubOp(kFamily, 0xCFCDF));
  img().String("ABCD");  // its zero fills a word of its own
  // Read before the next instruction is emitted, since that moves the image cursor on.
  const uint32_t after_text = img().Cursor();
  const Emitted bare = img().Op(kFamily, 0xD037F);
  uint32_t start = Cursor();
  EXPECT_EQ(RunAt(sub_000CFCC0, text), after_text);
  // The text begins right after the instruction word. The record holds this address, not the
  // characters; "ABCD" and its zero take 5 bytes, rounded up to 8.
  const uint32_t at = text + 4;
  EXPECT_EQ(Since(start),
            (Bytes{129, static_cast<uint8_t>(at >> 24), static_cast<uint8_t>(at >> 16),
                   static_cast<uint8_t>(at >> 8), static_cast<uint8_t>(at)}));
  EXPECT_EQ(after_text, at + 8);
  start = Cursor();
  EXPECT_EQ(Run(sub_000CFCC0, bare), bare.ip + 4);
  EXPECT_EQ(Since(start), Bytes{155});
}

// Most significant byte first, the order in which the list stores addresses and colours.
Bytes Be32(uint32_t v) {
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One command writes a whole run of records: position, style and colours, then the text or number,
// then a closing 144 record with the last colour inverted.
TEST_F(DisplayListCommands, TheStyledItemComesFromARecordInTheProgramImage) {
  const uint32_t record = image() + 0x3000;
  // The first two words are the position: as bytes they give 5 and 7, as halves 0x0105 and 0x0207.
  // Word 7, at +28, is either the number 42 or the start of the text, and the last word is the
  // number's format, here a width of 4 filled with blanks.
  const uint32_t words[] = {0x0105, 0x0207, 8, 12, 2, 0x01020304, 0x0000F0F0, 42, 0x04};
  for (uint32_t i = 0; i < 9; ++i) guest::Write32(record + 4 * i, words[i]);
  const Bytes tail = Bytes{131, 8, 12, 2, 135, 1, 2, 3, 4, 145, 0, 0, 0xF0, 0xF0};
  const Bytes end = Bytes{144, 0xFF, 0xFF, 0x0F, 0x0F};
  struct Case {
    uint32_t a, b;
    Bytes bytes;
  };
  const Case cases[] = {
      // B picks byte positions, A a number over the record's own text.
      {1, 1, Bytes{140, 5, 141, 7} + tail + Bytes{130, 4, ' ', ' ', '4', '2', 0} + end},
      {0, 0, Bytes{139, 1, 5, 2, 7} + tail + Bytes{129} + Be32(record + 28) + end},
  };
  for (const Case& c : cases) {
    const Emitted e = OpAB(0xD03F1, c.a, c.b);
    // The record is named by an inline word after the operands, which is why the script goes on at
    // e.end + 4.
    img().Word(Offset(record));
    const uint32_t start = Cursor();
    EXPECT_EQ(Run(sub_000CFCC0, e), e.end + 4);
    EXPECT_EQ(Since(start), c.bytes) << c.a;
  }
}

// A returned address of 0 means the script does not go on. The cursor must not move either, so the
// list stays as it was.
TEST_F(DisplayListCommands, ASubOpPastTheTableHoldsTheThreadAndWritesNothing) {
  const uint32_t ip = img().Raw(tables().Op(kFamily), 31);
  const uint32_t start = Cursor();
  EXPECT_EQ(RunAt(sub_000CFCC0, ip), 0u);
  EXPECT_EQ(Cursor(), start);
  EXPECT_EQ(ProcessLogCount("display list commands (000CFCC0) have no sub-op 31"), 1)
      << "logged once per process";
}

}  // namespace
}  // namespace screens_test
