// The primitive builder commands on the real GameHeap, with the overlay's
// primitive-group builders recorded: the arrays they allocate and free, the
// block they fill, the words each builder gets, and the descriptor kinds.
#include <gmock/gmock.h>

#include "game/heap/game_heap.h"
#include "tests/game-script-screens/screens_fixture.h"

// Runs single instructions through the command family at 0xD0B80 and checks what they leave
// behind: the parameter block in guest memory, the heap blocks behind its two array pointers, the
// calls seen by the recorded builders and the returned instruction address. Each step builds an
// instruction, appends any inline words, and only then calls Go, because Run finishes the image
// before the call. Operand values pass through the note words kA and kB, and further values
// through the script stack. The block is shared by all commands, so later steps in a test often
// rely on values that earlier ones stored.
GUEST_DECLARE(000D0B80);
GUEST_DECLARE(000D104A);

namespace screens_test {
namespace {

using game::heap::Block;
using game::heap::kGameHeap;
using testing::ElementsAre;

constexpr uint32_t kFamily = 0xD0B80;
// Neighbours in this block matter. kPairs holds eight words and ends where kVertices begins, so a
// ninth word copied there would replace the vertex pointer. kE is the byte directly after the
// halfword kV2, so a full-word store to kV2 would overwrite it.
constexpr uint32_t kP0 = 0x9BEC40, kV1 = 0x9BEC44, kColours = 0x9BEC48, kQ = 0x9BEC4C,
                   kP2 = 0x9BEC50, kPair = 0x9BEC54, kV2 = 0x9BEC5C, kE = 0x9BEC5E, kP3 = 0x9BEC60,
                   kPairs = 0x9BEC64, kVertices = 0x9BEC84, kP1 = 0x9BEC88;
constexpr uint32_t kKindTable = 0xD17C8;
// SetUp stores these seven words at kKindTable, four bytes apart, before each test. Their number
// matches the descriptor kinds 1 to 7 that reach a builder in the last test.
constexpr uint32_t kKinds[] = {0xD13C1, 0xD13F3, 0xD1461, 0xD1512, 0xD15B7, 0xD165C, 0xD1690};

class PrimitiveBuilder : public ScreenTest {
 protected:
  PrimitiveBuilder() { family_ = kFamily; }
  void SetUp() override {
    ScreenTest::SetUp();
    for (uint32_t i = 0; i < 7; ++i) guest::Write32(kKindTable + 4 * i, kKinds[i]);
    // 0x4C bytes from 0x9BEC40 end at 0x9BEC8C, just past the word kP1, so each test starts with
    // the whole block zero and both array pointers null.
    guest::Fill(0x9BEC40, 0, 0x4C);
  }
  uint32_t Go(const Emitted& e) { return Run(sub_000D0B80, e); }
  // Allocates through the guest routine on the real game heap, so the pointer has a block header
  // that the freeing commands and Used can work on.
  uint32_t Alloc(uint32_t n) { return CallCdecl(sub_00079FF0, {kGameHeap, n}); }
  // The header lies kHeaderSize bytes before the pointer the allocator returns, so p must be such
  // a pointer and not an address inside a block.
  static bool Used(uint32_t p) { return Block{p - game::heap::kHeaderSize}.used() == 1; }
  // The size in the header counts the header too, hence the subtraction to get the usable bytes.
  static uint32_t Capacity(uint32_t p) {
    return Block{p - game::heap::kHeaderSize}.size() - game::heap::kHeaderSize;
  }
  static uint32_t W(uint32_t at) { return guest::Read32(at); }
};

TEST_F(PrimitiveBuilder, ArraysAreTakenFromTheHeapFreedOrForgottenByB) {
  struct Case {
    uint32_t b, word, entry_bytes;
  };
  // B selects the array and A is the number of entries: 100 colours need 400 bytes, 100 vertices
  // 1200. Capacity is checked only as a lower bound, so the heap may hand out a larger block.
  for (const Case c : {Case{1, kColours, 4}, Case{0, kVertices, 12}}) {
    const uint32_t old = Alloc(64), other = Alloc(64);
    guest::Write32(c.word, old);
    guest::Write32(c.word == kColours ? kVertices : kColours, other);
    Go(OpAB(0xD0BA2, 100, c.b));
    EXPECT_FALSE(Used(old)) << c.b;
    const uint32_t now = W(c.word);
    ASSERT_NE(now, 0u);
    EXPECT_TRUE(Used(now));
    EXPECT_GE(Capacity(now), 100 * c.entry_bytes);
    EXPECT_EQ(W(c.word == kColours ? kVertices : kColours), other) << "the other array stays";

    Go(OpB(0xD0CDC, c.b));
    EXPECT_EQ(W(c.word), 0u);
    EXPECT_TRUE(Used(now)) << "forgotten, not freed";
    Go(OpB(0xD0C5B, c.b));  // nothing to free
    // The previous command cleared the pointer but left the block allocated. Putting the pointer
    // back lets the freeing command release it, which also keeps the block from leaking into the
    // next case.
    guest::Write32(c.word, now);
    Go(OpB(0xD0C5B, c.b));
    EXPECT_EQ(W(c.word), 0u);
    EXPECT_FALSE(Used(now));
  }
  const uint32_t kept = Alloc(64);
  guest::Write32(kColours, kept);
  guest::Write32(kVertices, kept);
  // B = 2 names neither array, so all three commands must step past the instruction and change
  // nothing. Both pointers share one block, so a wrong free through either would show in
  // Used(kept).
  for (uint32_t body : {0xD0BA2u, 0xD0C5Bu, 0xD0CDCu}) {
    const Emitted e = body == 0xD0BA2 ? OpAB(body, 10, 2) : OpB(body, 2);
    EXPECT_EQ(Go(e), e.end);
  }
  EXPECT_EQ(W(kColours), kept);
  EXPECT_EQ(W(kVertices), kept);
  EXPECT_TRUE(Used(kept));
}

TEST_F(PrimitiveBuilder, StateCommandsFillTheBlock) {
  struct Case {
    uint32_t body;
    uint32_t b, at, width, expected;
  };
  // The values are wider than the narrow fields on purpose: 0x1FE must arrive as the byte 0xFE and
  // 0x5678ABCD as the halfword 0xABCD. The E row has to stay ahead of the V2 row for the check
  // after the loop.
  const Case cases[] = {
      {0xD0D18, 0x3F800000, kP0, 4, 0x3F800000},
      {0xD1061, 0x40000000, kP2, 4, 0x40000000},
      {0xD0D47, 0x40400000, kP1, 4, 0x40400000},
      {0xD1090, 0x40800000, kP3, 4, 0x40800000},
      {0xD0D75, 0x123456, kVertices, 4, 0x123456},
      {0xD0E04, 0x654321, kColours, 4, 0x654321},
      {0xD0F12, 0x1FE, kQ, 1, 0xFE},
      {0xD0F41, 0x1FD, kE, 1, 0xFD},
      {0xD10BE, 0x5678ABCD, kV2, 2, 0xABCD},
      {0xD10ED, 0x1234BEEF, kV1, 2, 0xBEEF},
  };
  for (const Case& c : cases) {
    const Emitted e = OpB(c.body, c.b);
    EXPECT_EQ(Go(e), e.end) << std::hex << c.body;
    const uint32_t got = c.width == 4   ? W(c.at)
                         : c.width == 2 ? guest::Read16(c.at)
                                        : guest::Read8(c.at);
    EXPECT_EQ(got, c.expected) << std::hex << c.body;
  }
  // A four-byte store of 0x5678ABCD at kV2 would have put 0x78 here in place of the 0xFD written
  // earlier.
  EXPECT_EQ(guest::Read8(kV2 + 2), 0xFD) << "V2 leaves E alone";

  const uint32_t source = image() + 0x3000;
  // The ninth word, 0xB8, is bait: copying one word too many into kPairs would put it in
  // kVertices, which still holds 0x123456 from the table above.
  for (uint32_t i = 0; i < 9; ++i) guest::Write32(source + 4 * i, 0xB0 + i);
  Go(img().Op(kFamily, 0xD0F6F, At(6, source)));
  EXPECT_EQ(W(kPair), 0xB0u);
  EXPECT_EQ(W(kPair + 4), 0xB1u);
  Go(OpAB(0xD0FA7, 7, 8));
  EXPECT_EQ(W(kPair), 7u);
  EXPECT_EQ(W(kPair + 4), 8u);
  Go(img().Op(kFamily, 0xD0FE7, At(6, source)));
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(W(kPairs + 4 * i), 0xB0 + i);
  EXPECT_EQ(W(kVertices), 0x123456u) << "eight words only";
  // The inline word is the pair's index. Index 3 gives byte offset 3 * 8 = 24 for A and 28 for B,
  // and the command returns an address one word further on.
  Emitted e = OpAB(0xD1018, 0x77, 0x88);
  img().Word(3);
  EXPECT_EQ(Go(e), e.end + 4);
  EXPECT_EQ(W(kPairs + 24), 0x77u);
  EXPECT_EQ(W(kPairs + 28), 0x88u);

  // The pair store's second entry: ebx the operand end, ecx B's address.
  const uint32_t end = image() + 0x3100;
  // With index 1 the B half lands at 1 * 8 + 4 = 12. The index is read at ebx, and the result is
  // the address after it.
  guest::Write32(end, 1);
  guest::Write32(kB, 0x99);
  EXPECT_EQ(CallCdecl(sub_000D104A, {0, 0, 0}, {.ecx = kB, .ebx = end}), end + 4);
  EXPECT_EQ(W(kPairs + 12), 0x99u);
}

TEST_F(PrimitiveBuilder, VerticesAndColoursAreWrittenByIndexAndTakeTheStackTop) {
  // These commands only write through the two pointers, so plain image memory can serve as the
  // arrays here.
  const uint32_t vertices = image() + 0x3000, colours = image() + 0x3100;
  guest::Write32(kVertices, vertices);
  guest::Write32(kColours, colours);
  guest::Write32(colours + 8, 0x11223344);

  PushWord(0x3F000000);
  uint32_t sp = Sp();
  // A vertex is three words, so index 2 starts at byte 24. A and B fill the first two and the
  // popped stack top the third; the stack pointer rises by one word.
  Emitted e = OpAB(0xD0DA0, 0x40000000, 0x40400000);
  img().Word(2);
  EXPECT_EQ(Go(e), e.end + 4);
  EXPECT_EQ(W(vertices + 24), 0x40000000u);
  EXPECT_EQ(W(vertices + 28), 0x40400000u);
  EXPECT_EQ(W(vertices + 32), 0x3F000000u);
  EXPECT_EQ(Sp(), sp + 4);

  PushWord(0x1CC);
  sp = Sp();
  // Only low bytes count: 0x1AA, 0x2BB and 0x1CC give AA, BB and CC, while 44 survives from the
  // old 0x11223344.
  e = OpAB(0xD0E67, 0x1AA, 0x2BB);
  img().Word(2);
  EXPECT_EQ(Go(e), e.end + 4);
  EXPECT_EQ(W(colours + 8), 0xAABBCC44u) << "A, B and the top in bytes 3, 2, 1; byte 0 kept";
  EXPECT_EQ(Sp(), sp + 4);

  // The counterpart for byte 0 replaces 44 with F7 and keeps the upper three bytes. The command
  // after it stores a whole colour word, at index 1 and so at byte 4.
  e = OpB(0xD0ECE, 0x1F7);
  img().Word(2);
  EXPECT_EQ(Go(e), e.end + 4);
  EXPECT_EQ(W(colours + 8), 0xAABBCCF7u);
  e = OpB(0xD0E30, 0xCAFEF00D);
  img().Word(1);
  EXPECT_EQ(Go(e), e.end + 4);
  EXPECT_EQ(W(colours + 4), 0xCAFEF00Du);
}

TEST_F(PrimitiveBuilder, BuildersGetTheBlockAndLeaveTheirResultInR19Alone) {
  const uint32_t v = image() + 0x3000, c = image() + 0x3100;
  guest::Write32(kVertices, v);
  guest::Write32(kColours, c);
  guest::Write32(c, 0xC0);
  guest::Write32(c + 4, 0xC1);
  guest::Write32(kP0, 0x10);
  guest::Write32(kP1, 0x11);
  guest::Write32(kP2, 0x12);
  guest::Write32(kP3, 0x13);
  guest::Write32(kQ, 0xFFFF0005);  // only the byte is Q
  guest::Write16(kV1, 0x8001);
  guest::Write16(kV2, 0x9002);
  guest::Write8(kE, 6);
  // The builders differ in how they take the arrays. 0xB4E40 gets two vertex addresses, 12 bytes
  // apart, and the two colour values themselves, while 0xB4EB0 gets the array addresses. V1 and V2
  // have their top bit set to show that they are zero-extended, not sign-extended.
  const std::pair<uint32_t, Seen> rows[] = {
      {0xD111E, {0xB4E40, {v, v + 12, 0xC0, 0xC1, 6, 0x9002}}},
      {0xD1161, {0xB4EB0, {v, c, 5, 6, 0x9002}}},
      {0xD11A4, {0xB5030, {0x8001, v, kPair, 0xC0, 0x10, 0x11, 0x12, kPairs, 0x9002}}},
      {0xD11FF, {0xB6CB0, {v, c, kPairs, 0, 0, 5, 0x10, 0x11, 0x9002}}},
      {0xD1251, {0xB6FB0, {v, c, kPairs, 0, 0, 5, 0x10, 0x11, 0x9002}}},
      {0xD12A2, {0xB5260, {v, 0xC0, 0x13, 5, 6, 0x9002}}},
      {0xD12ED, {0xB52D0, {v, c, kPairs, 0x13, 0x12, 5, 0x10, 0x11, 0x9002}}},
  };
  for (const auto& [body, call] : rows) {
    // A marker in the compare register shows that a builder command writes its result to the
    // result register and leaves this one as it was.
    Set(kCompare, 0x5A5A);
    Calls().clear();
    const Emitted e = img().Op(kFamily, body);
    EXPECT_EQ(Go(e), e.ip + 4);
    EXPECT_THAT(Calls(), ElementsAre(call)) << std::hex << body;
    EXPECT_EQ(Get(kResult), call.routine & 0xFFFF);
    EXPECT_EQ(Get(kCompare), 0x5A5Au);
  }
  Calls().clear();
  Go(OpB(0xD1347, 0x4242));
  Go(img().Op(kFamily, 0xD1374));
  EXPECT_THAT(Calls(), ElementsAre(Seen{0xB4D10, {0x4242}}, Seen{0xB4D40, {}}));
}

// One descriptor and its expected effect. A false arrays_inside does not by itself mean cleared
// pointers, since kinds 1 and 6 leave them untouched.
struct Kind {
  uint32_t b;
  std::vector<uint32_t> descriptor;  // words
  Seen call;                         // addresses written as offsets from the descriptor
  std::vector<uint32_t> relative;    // argument positions holding descriptor addresses
  bool arrays_inside;                // the arrays point into the descriptor afterwards
};

TEST_F(PrimitiveBuilder, DescriptorsLoadTheBlockAndBuildOneKind) {
  const uint32_t d = image() + 0x4000;
  // In kind 7 the vertices start at byte 16 and the colours at 28. With Q = 2 and V2 = 6 the tail
  // starts after two colours, at 36; with V2 = 0x106 it starts at 32. The 0xFF filler above narrow
  // values shows which fields are cut to a byte or halfword.
  const std::vector<Kind> kinds = {
      {1,
       {1, 2, 3, 4, 5, 6, 0x24, 0x28, 0xFFFFFF32, 0xFFFF8036},
       {0xB4E40, {0, 12, 0x24, 0x28, 0x32, 0x8036}},
       {0, 1},
       false},
      // Two vertices, two colours, then E and V2; the count byte's
      // neighbours are not part of it.
      {2,
       {0xFFFFFF02, 1, 2, 3, 4, 5, 6, 0xC0, 0xC1, 0x17, 0x8099},
       {0xB4EB0, {4, 28, 2, 0x17, 0x8099}},
       {0, 1},
       false},
      {3,
       {0x10, 0x11, 1, 2, 3, 0xC0, 0x54, 0x58, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
        0xFFFF0012, 0xFFFF8001, 0x9002},
       {0xB5030, {0x8001, 8, kPair, 0xC0, 0x10, 0x11, 0xFFFF0012, kPairs, 0x9002}},
       {1},
       false},
      {4,
       {0x10, 0x11, 0xFFFFFF01, 1, 2, 3, 0xC0, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
        0x9003},
       {0xB6CB0, {12, 24, kPairs, 0, 0, 1, 0x10, 0x11, 0x9003}},
       {0, 1},
       false},
      {5,
       {0x10, 0x11, 0x01, 1, 2, 3, 0xC0, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0x9004},
       {0xB6FB0, {12, 24, kPairs, 0, 0, 1, 0x10, 0x11, 0x9004}},
       {0, 1},
       false},
      {6,
       {1, 2, 3, 0xC0, 0x13, 0xFFFFFF05, 0xFFFFFF06, 0xFFFF9005},
       {0xB5260, {0, 0xC0, 0x13, 5, 6, 0x9005}},
       {0},
       false},
      // Bit 8 of V2 clear: the tail follows Q colours.
      {7,
       {0x10, 0x11, 0xFFFFFF02, 0x0006, 1, 2, 3, 0xC0, 0xC1, 0xA0, 0xA1, 0x13, 0x12},
       {0xB52D0, {16, 28, kPairs, 0x13, 0x12, 2, 0x10, 0x11, 6}},
       {0, 1},
       true},
      // Bit 8 set: the tail follows one word.
      {7,
       {0x10, 0x11, 0x02, 0x0106, 1, 2, 3, 0xC0, 0xA0, 0xA1, 0x13, 0x12},
       {0xB52D0, {16, 28, kPairs, 0x13, 0x12, 2, 0x10, 0x11, 0x106}},
       {0, 1},
       true},
  };
  for (const Kind& k : kinds) {
    for (uint32_t i = 0; i < k.descriptor.size(); ++i) guest::Write32(d + 4 * i, k.descriptor[i]);
    // Markers that are neither zero nor descriptor addresses, so the checks below can tell
    // pointers left alone from those cleared or redirected.
    guest::Write32(kVertices, 0xAAAA);
    guest::Write32(kColours, 0xBBBB);
    Seen expected = k.call;
    for (uint32_t i : k.relative) expected.args[i] += d;
    Calls().clear();
    const Emitted e = OpB(0xD1385, k.b);
    // The inline word carries the descriptor's offset in the image, not its address.
    img().Word(Offset(d));
    EXPECT_EQ(Go(e), e.end + 4);
    EXPECT_THAT(Calls(), ElementsAre(expected)) << "kind " << k.b;
    EXPECT_EQ(Get(kResult), k.call.routine & 0xFFFF);
    const bool untouched = k.b == 1 || k.b == 6;
    EXPECT_EQ(W(kVertices), untouched ? 0xAAAA : k.arrays_inside ? d + 16 : 0) << k.b;
    EXPECT_EQ(W(kColours), untouched ? 0xBBBB : k.arrays_inside ? d + 28 : 0) << k.b;
  }
  // These values come from the last kind 7 descriptor, whose tail holds two pair words, then P3,
  // then P2.
  EXPECT_EQ(W(kPairs), 0xA0u);
  EXPECT_EQ(W(kPairs + 4), 0xA1u);
  EXPECT_EQ(W(kP3), 0x13u);
  EXPECT_EQ(W(kP2), 0x12u);

  // The numbers on either side of 1 to 7 call no builder, yet the inline word must still be
  // skipped or the next instruction would be read from the wrong place.
  for (uint32_t b : {0u, 8u}) {
    Calls().clear();
    const Emitted e = OpB(0xD1385, b);
    img().Word(Offset(d));
    EXPECT_EQ(Go(e), e.end + 4);
    EXPECT_TRUE(Calls().empty()) << b;
  }
}

}  // namespace
}  // namespace screens_test
