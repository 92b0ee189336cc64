// The sprite-item commands, with the overlay's sprite services recorded: the
// words each command passes, the stack it takes, the whole item from a
// record, and the texture-coordinate table.
#include <gmock/gmock.h>

#include "tests/game-script-screens/screens_fixture.h"

// Feeds instructions to the command family at 0xD0540, and one to the family at 0xCFCC0, and
// compares the logged calls word for word with the values supplied. Operands come from the note
// words kA and kB, extra arguments from the script stack, and records or indices from words after
// the instruction. The returned address shows how much of the instruction was consumed, and the
// stack pointer how many words were popped. The log grows until it is cleared, so loops clear it
// before each run.
GUEST_DECLARE(000D0540);
GUEST_DECLARE(000D053E);
GUEST_DECLARE(000CFCC0);

namespace screens_test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
constexpr uint32_t kFamily = 0xD0540;
// Four entries of two words each, so the table ends at 0x9BEC84.
constexpr uint32_t kTexCoords = 0x9BEC64;

class SpriteItemCommands : public ScreenTest {
 protected:
  SpriteItemCommands() { family_ = kFamily; }
};

// One command and its single expected call. The field a matters only when operands is 2, and pops
// counts words, not bytes.
struct Row {
  uint32_t body;
  int operands;  // 0, 1 (B) or 2 (A and B)
  uint32_t a, b;
  std::vector<uint32_t> stack;  // top first
  Seen call;
  uint32_t pops;
};

TEST_F(SpriteItemCommands, EachCommandPassesItsValuesAndTakesItsStackWords) {
  // High bits are set to show each argument's width: 0x18000 arrives as the half 0x8000, 0x1FF as
  // the byte 0xFF, and 0x12345678 whole. Halves are zero-extended. For 0xD097C the stack top
  // becomes the last argument and the word below it the third.
  const std::vector<Row> rows = {
      {0xD055F, 2, 0x18000, 0xABCD1234, {}, {0xB3300, {0x8000, 0xABCD1234}}, 0},
      {0xD059A, 2, 0x10005, 77, {}, {0xB3330, {5, 77}}, 0},
      {0xD05D5, 2, 0x1FF, 0x2EE, {0x3DD}, {0xB3360, {0xFF, 0xEE, 0xDD}}, 1},
      {0xD0622, 1, 0, 0x1F0, {}, {0xB33E0, {0xF0}}, 0},
      {0xD0650, 1, 0, 0x12345678, {}, {0xB3380, {0x12345678}}, 0},
      {0xD067C, 1, 0, 0x40, {}, {0xB33C0, {0x40}}, 0},
      {0xD06A8, 1, 0, 0xFFBF, {}, {0xB33A0, {0xFFBF}}, 0},
      {0xD06D4, 2, 0xFFFF8000, 0x18001, {}, {0xB3400, {32768, 0x8001}}, 0},
      {0xD0712, 1, 0, 0xFFFF9000, {}, {0xB3420, {0x9000}}, 0},
      {0xD0741, 2, 0x20280, 0x301E0, {}, {0xB3440, {0x280, 0x1E0}}, 0},
      {0xD077F, 1, 0, 0x80FF40C0, {}, {0xB3460, {0x80FF40C0}}, 0},
      {0xD07AB, 2, 0x110, 0x220, {0x330}, {0xB3480, {0x10, 0x20, 0x30}}, 1},
      {0xD07F8, 1, 0, 0x17F, {}, {0xB34B0, {0x7F}}, 0},
      {0xD0826, 1, 0, 0x3FC00000, {}, {0xB34D0, {0x3FC00000}}, 0},
      {0xD0852, 1, 0, 0x1234, {}, {0xB34F0, {0x1234}}, 0},
      {0xD087E, 2, 0x800, 0x4000, {}, {0xB3520, {0x800, 0x4000}}, 0},
      {0xD0942, 1, 0, 3, {}, {0xB3110, {3}}, 0},
      {0xD097C, 2, 0x101, 0x202, {0x18003, 0xCAFEF00D}, {0xB6C00, {1, 2, 0xCAFEF00D, 0x8003}}, 2},
      {0xD09DA, 1, 0, 0x2ABCD, {}, {0xB4C10, {0xABCD}}, 0},
      {0xD0A09, 1, 0, 0x38000, {}, {0xB4C40, {0x8000}}, 0},
      {0xD096E, 0, 0, 0, {}, {0xB3130, {}}, 0},
      {0xD09CC, 0, 0, 0, {}, {0xB4D00, {}}, 0},
      {0xD0B01, 0, 0, 0, {}, {0xB3590, {}}, 0},
  };
  for (const Row& r : rows) {
    const Emitted e = r.operands == 2   ? OpAB(r.body, r.a, r.b)
                      : r.operands == 1 ? OpB(r.body, r.b)
                                        : img().Op(kFamily, r.body);
    // Pushed in reverse so that the first value listed ends up on top.
    for (auto it = r.stack.rbegin(); it != r.stack.rend(); ++it) PushWord(*it);
    const uint32_t sp = Sp();
    Calls().clear();
    // Without operands the instruction is one word long, so the next one is at e.ip + 4.
    EXPECT_EQ(Run(sub_000D0540, e), r.operands == 0 ? e.ip + 4 : e.end) << std::hex << r.body;
    EXPECT_THAT(Calls(), ElementsAre(r.call)) << std::hex << r.body;
    EXPECT_EQ(Sp(), sp + 4 * r.pops) << std::hex << r.body;
  }
}

TEST_F(SpriteItemCommands, TheEntryTwoBytesEarlierIsTheSameFamily) {
  // The instruction is still built for kFamily; only the entry address called differs.
  const Emitted e = OpAB(0xD0741, 4, 5);
  EXPECT_EQ(Run(sub_000D053E, e), e.end);
  EXPECT_THAT(Calls(), ElementsAre(Seen{0xB3440, {4, 5}}));
}

TEST_F(SpriteItemCommands, AWholeItemComesFromARecordAndEndsWithOrWithoutTexture) {
  const uint32_t record = image() + 0x3000;
  // Words 0 and 1 go to the creator and words 2 to 11 to the setters, narrowed as each needs:
  // 0x18003 becomes 0x8003 and 0x101 becomes 1. The flag word follows at byte 48 and the texture
  // coordinates at byte 52.
  const uint32_t words[] = {0x18003, 0x69,    0x101,   0x102,      0x103,      0x10140,
                            0x100F0, 0x20040, 0x20030, 0x80402010, 0x3F800000, 0x4455};
  for (uint32_t i = 0; i < 12; ++i) guest::Write32(record + 4 * i, words[i]);
  const std::vector<Seen> setters = {{0xB3360, {1, 2, 3}},    {0xB3400, {0x140, 0xF0}},
                                     {0xB3440, {0x40, 0x30}}, {0xB3460, {0x80402010}},
                                     {0xB34D0, {0x3F800000}}, {0xB34F0, {0x4455}}};
  struct Case {
    uint32_t b, flags;
    uint32_t creator;
    bool coordinates;
  };
  // B = 0 goes with creator 0xB3300 and no coordinates, B = 7 with 0xB3330 and the address of the
  // coordinates inside the record.
  for (const Case& c : {Case{0, 0x0FFF, 0xB3300, false}, Case{7, 0x11000, 0xB3330, true}}) {
    guest::Write32(record + 48, c.flags);
    const Emitted e = OpB(0xD0A38, c.b);
    img().Word(Offset(record));
    Calls().clear();
    EXPECT_EQ(Run(sub_000D0540, e), e.end + 4);
    // The order is part of the check: creator, setters, flags, coordinates if present, and 0xB3590
    // last.
    std::vector<Seen> expected = {{c.creator, {0x8003, 0x69}}};
    expected.insert(expected.end(), setters.begin(), setters.end());
    expected.push_back({0xB3380, {c.flags}});
    if (c.coordinates) expected.push_back({0xB3570, {record + 52}});
    expected.push_back({0xB3590, {}});
    EXPECT_THAT(Calls(), ElementsAreArray(expected)) << c.b;
  }
}

TEST_F(SpriteItemCommands, TextureCoordinatesFillTheTableEntryByEntryOrAllAtOnce) {
  // 48 bytes cover the table and the 16 bytes after it, where the write with index 4 lands.
  guest::Fill(kTexCoords, 0, 48);
  // Index 2 selects byte 2 * 8 = 16, so A goes to 0x9BEC74 and B to 0x9BEC78. The service then
  // receives the whole table's address, not the entry's.
  Emitted e = OpAB(0xD08B6, 0x11, 0x22);
  img().Word(2);
  EXPECT_EQ(Run(sub_000D0540, e), e.end + 4);
  EXPECT_EQ(guest::Read32(0x9BEC74), 0x11u);
  EXPECT_EQ(guest::Read32(0x9BEC78), 0x22u);
  EXPECT_THAT(Calls(), ElementsAre(Seen{0xB3570, {kTexCoords}}));

  // Past the fourth entry the words land after the table, as they always have.
  for (int i = 0; i < 2; ++i) {
    // Index 4 gives 0x9BEC64 + 32 = 0x9BEC84. The command runs twice so that the log count can
    // show the message is not repeated.
    e = OpAB(0xD08B6, 0x33, 0x44);
    img().Word(4);
    EXPECT_EQ(Run(sub_000D0540, e), e.end + 4);
  }
  EXPECT_EQ(guest::Read32(0x9BEC84), 0x33u);
  EXPECT_EQ(guest::Read32(0x9BEC88), 0x44u);
  EXPECT_EQ(ProcessLogCount("texture coordinate 4 is beyond the table"), 1)
      << "logged once per process";

  const uint32_t source = image() + 0x3100;
  for (uint32_t i = 0; i < 8; ++i) guest::Write32(source + 4 * i, 0xA0 + i);
  // A ninth word copied by mistake would replace the 0x33 left at 0x9BEC84 by the loop above.
  guest::Write32(source + 32, 0xDEAD);
  e = img().Op(kFamily, 0xD0906, At(6, source));
  Calls().clear();
  EXPECT_EQ(Run(sub_000D0540, e), e.end);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(guest::Read32(kTexCoords + 4 * i), 0xA0 + i);
  EXPECT_EQ(guest::Read32(0x9BEC84), 0x33u) << "only the four entries";
  EXPECT_THAT(Calls(), ElementsAre(Seen{0xB3570, {kTexCoords}}));
}

TEST_F(SpriteItemCommands, ASubOpPastTheTableHoldsTheThreadAndCallsNothing) {
  // The sub-op number is given directly because there is no body address to build it from. The
  // family returns 0 in place of a next instruction address.
  const uint32_t ip = img().Raw(tables().Op(kFamily), 26);
  EXPECT_EQ(RunAt(sub_000D0540, ip), 0u);
  EXPECT_TRUE(Calls().empty());
}

// The widest display-list record: its farthest stack word is a signed half,
// the fourth an unsigned one, as the writer receives them.
TEST_F(SpriteItemCommands, TheWidestListRecordSignExtendsOnlyItsFarthestStackWord) {
  guest::Write32(kA, 0x10001);
  guest::Write32(kB, 0x20002);
  const Emitted e = img().Op(0xCFCC0, 0xD038D, At(5, kA), At(6, kB));
  // The five words reach the writer in reverse, the farthest first. 0xFFFF is pushed twice to
  // contrast the two halves: as the farthest word it becomes 0xFFFFFFFF, as the second from the
  // top it stays 65535.
  PushTop({0x00ABCDEF, 0xFFFF, 0x12345, 0xCAFEBABE, 0xFFFF});
  const uint32_t sp = Sp();
  EXPECT_EQ(Run(sub_000CFCC0, e), e.end);
  EXPECT_THAT(Calls(), ElementsAre(Seen{
                           0xB47B0, {1, 2, 0xFFFFFFFF, 0xCAFEBABE, 0x2345, 65535, 0x00ABCDEF}}));
  EXPECT_EQ(Sp(), sp + 20);
}

}  // namespace
}  // namespace screens_test
