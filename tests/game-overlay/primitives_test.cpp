// Primitive items: sizes through the image's table, the two lists of the
// group, flag handling and the arrays copied into the frame pool.
#include <gmock/gmock.h>

#include "tests/game-overlay/overlay_fixture.h"

namespace overlay_test {
namespace {

using testing::ElementsAre;

// Items come from the frame pool and hang on one of two lists in the group, a 20-byte record with
// a flags byte at its start. The fixture makes the pool, the size table and an empty group, in
// that order after the base set-up, since the pool and the group both come from the heap it
// creates. Test arrays come from the heap too and so do not disturb the pool's counts.
class Primitives : public OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    MakePool();
    // One entry for each kind from 1 to 7. Kinds 6 and 7 share the last target, which is why both
    // take 44 bytes.
    WriteTable(kPrimitiveSizeCases,
               {0xB4D8C, 0xB4D92, 0xB4D98, 0xB4D9E, 0xB4DA4, 0xB4DAA, 0xB4DAA});
    group_ = Alloc(kPrimitiveGroupBytes);
    // Zero means two empty lists and a clear bit 0, so new items go to list A.
    guest::Fill(group_, 0, kPrimitiveGroupBytes);
    guest::Write32(kPrimitiveGroup, group_);
  }
  uint32_t Vec(float x, float y, float z) {
    const uint32_t at = Alloc(12);
    guest::WriteF32(at, x);
    guest::WriteF32(at + 4, y);
    guest::WriteF32(at + 8, z);
    return at;
  }
  // Follows the link in each item's first word until it is zero. The argument is the offset of a
  // head word inside the group, not an address.
  std::vector<uint32_t> List(uint32_t head) const {
    std::vector<uint32_t> items;
    for (uint32_t at = guest::Read32(group_ + head); at != 0; at = guest::Read32(at))
      items.push_back(at);
    return items;
  }
  static uint32_t PoolUsed() { return guest::Read32(kPoolUsed); }
  // Leaves `room` bytes in the pool.
  static void FillPool(uint32_t room) {
    // Moves the top alone; kPoolUsed keeps its old value, so a test that fills the pool this way
    // cannot measure with PoolUsed afterwards.
    guest::Write32(kPoolTop, guest::Read32(kPoolBase) + kPoolBytes - room);
  }
  uint32_t group_ = 0;
};

TEST_F(Primitives, KindsTakeTheirSizesAndKindsOutsideOneToSevenTakeNothing) {
  const uint32_t sizes[] = {40, 20, 48, 36, 32, 44, 44};
  for (uint32_t kind = 1; kind <= 7; ++kind) {
    // The used count grows over the whole loop, so the size of one item is the difference around
    // its call.
    const uint32_t before = PoolUsed();
    const uint32_t item = CallCdecl(sub_000B4D60, {kind});
    ASSERT_NE(item, 0u);
    EXPECT_EQ(PoolUsed() - before, sizes[kind - 1]) << "kind " << kind;
    EXPECT_EQ(guest::Read8(item + prim::kKind), kind);
  }
  const uint32_t used = PoolUsed();
  EXPECT_EQ(CallCdecl(sub_000B4D60, {0}), 0u);
  EXPECT_EQ(CallCdecl(sub_000B4D60, {8}), 0u);
  EXPECT_EQ(PoolUsed(), used);
  // This routine just takes and marks the bytes. The builders in the tests below are what link an
  // item.
  EXPECT_THAT(List(group::kHeadA), ElementsAre()) << "items are not linked";
  guest::Write32(kDisplaySuppress, 1);
  EXPECT_EQ(CallCdecl(sub_000B4D60, {1}), 0u);
  guest::Write32(kDisplaySuppress, 0);
  // Suppression is lifted first, so the missing group is the sole reason for the zero.
  guest::Write32(kPrimitiveGroup, 0);
  EXPECT_EQ(CallCdecl(sub_000B4D60, {1}), 0u);
}

TEST_F(Primitives, BitZeroOfTheGroupSendsItemsToListBAndTheResetEmptiesBoth) {
  const uint32_t a = Vec(0, 0, 0), b = Vec(1, 2, 3);
  const uint32_t first = CallCdecl(sub_000B4E40, {a, b, 1, 2, 6, 0x317});
  // The bit is read as each item is built. Setting it between the calls sends the second and third
  // to list B, and clearing it sends the fourth back to A behind the first.
  guest::Write8(group_, group::kListB);
  const uint32_t second = CallCdecl(sub_000B4E40, {a, b, 1, 2, 6, 0});
  const uint32_t third = CallCdecl(sub_000B4E40, {a, b, 1, 2, 6, 0});
  guest::Write8(group_, 0);
  const uint32_t fourth = CallCdecl(sub_000B4E40, {a, b, 1, 2, 6, 0});
  EXPECT_THAT(List(group::kHeadA), ElementsAre(first, fourth));
  EXPECT_THAT(List(group::kHeadB), ElementsAre(second, third));
  EXPECT_EQ(guest::Read32(group_ + group::kTailB), third);
  // 0x317 is stored as 0x17: bits 8 and 9 do not reach a line's flags.
  EXPECT_EQ(guest::Read16(first + prim::kFlags), 0x17);
  EXPECT_EQ(guest::ReadF32(first + prim::kLineB + 8), 3.0f);
  EXPECT_EQ(guest::Read32(first + prim::kLineColourB), 2u);
  EXPECT_EQ(guest::Read8(first + prim::kWidth), 6);

  // Bit 7 is set as well to show that the reset clears bit 0 and the four list words but leaves
  // the other bit of the flags byte.
  guest::Write8(group_, group::kListB | 0x80);
  CallCdecl(sub_000B4D40);
  EXPECT_EQ(ReadBytes(group_, kPrimitiveGroupBytes),
            Bytes({0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(Primitives, ADiscWithCopiedArraysTakesCountPlusTwoColoursAndOnePair) {
  const uint32_t colours = Alloc(34 * 4), uv = Alloc(8);
  for (uint32_t i = 0; i < 34; ++i) guest::Write32(colours + 4 * i, 0x1000 + i);
  guest::WriteF32(uv, 0.25f);
  guest::WriteF32(uv + 4, 0.75f);
  const uint32_t before = PoolUsed();
  // The texture word splits in two: 0x20000007 gives blend 0x20 from its top byte and texture 7
  // from its low half. In the flags, 0x200 asks for copies and 0x400 for a single texture pair.
  const uint32_t item = CallCdecl(sub_000B52D0, {Vec(1, 2, 3), colours, uv, guest::F(5.0f), 0, 32,
                                                 0x20000007, 0x030201, 0x600});
  ASSERT_NE(item, 0u);
  // The item's 44 bytes, 34 colours of four bytes (32 + 2) and one pair of 8 make 188.
  EXPECT_EQ(PoolUsed() - before, 44u + 34 * 4 + 8);
  const uint32_t copy = guest::Read32(item + prim::kDiscColours);
  EXPECT_NE(copy, colours);
  EXPECT_EQ(ReadBytes(copy, 34 * 4), ReadBytes(colours, 34 * 4));
  EXPECT_EQ(ReadBytes(guest::Read32(item + prim::kDiscUv), 8), ReadBytes(uv, 8));
  EXPECT_EQ(guest::Read16(item + prim::kDiscTexture), 7);
  EXPECT_EQ(guest::Read8(item + prim::kBlend), 0x20);
  EXPECT_EQ(guest::Read8(item + prim::kDiscCount), 32);
  EXPECT_THAT(List(group::kHeadA), ElementsAre(item));
}

// Each builder that copies, run with the pool one copy short.
TEST_F(Primitives, ACopyThatFindsThePoolFullLeavesTheItemDisabledAndUnlinked) {
  const uint32_t points = Alloc(4 * 12), uv = Alloc(32);
  // item_bytes is the room left in the pool: enough for the item and for the copies that come
  // before the one meant to fail.
  struct Case {
    const char* name;
    uint32_t item_bytes;
    std::function<uint32_t()> build;
  };
  // With flags 0x300 the polyline's colour word is stored as it is and the points are the first
  // copy. With 0x200 the colours are an array too, so 20 + 48 bytes let the item and its four
  // 12-byte points through and stop at the colours.
  const Case cases[] = {
      {"polyline points", 20,
       [&] {
         return CallCdecl(sub_000B4EB0, {points, 0, 4, 6, 0x300});
       }},
      {"polyline colours", 20 + 48,
       [&] {
         return CallCdecl(sub_000B4EB0, {points, points, 4, 6, 0x200});
       }},
      {"quad pairs", 48,
       [&] {
         return CallCdecl(sub_000B5030, {0, points, points, 0, 0, 0, 0, uv, 0x200});
       }},
      {"disc colours", 44,
       [&] {
         return CallCdecl(sub_000B52D0, {points, points, 0, 0, 0, 2, 0, 0, 0x200});
       }},
  };
  for (const Case& c : cases) {
    FillPool(c.item_bytes);
    // The builder still returns the item's address. A caller cannot tell the failure from a zero
    // result; it shows in the kind, which is set back to 0, and in the item's absence from the
    // list.
    const uint32_t item = c.build();
    ASSERT_NE(item, 0u) << c.name;
    EXPECT_EQ(guest::Read8(item + prim::kKind), 0) << c.name;
    EXPECT_THAT(List(group::kHeadA), ElementsAre()) << c.name;
  }
}

TEST_F(Primitives, PolylinesAndQuadsKeepTheCallersArraysWithoutTheCopyFlag) {
  const uint32_t points = Alloc(24), uv = Alloc(32);
  // The flags word keeps 16 bits, so 0x10100 is stored as 0x100. The quad's shape is cut the same
  // way, from 0x12345 to 0x2345.
  const uint32_t line = CallCdecl(sub_000B4EB0, {points, 0xABCD, 2, 6, 0x10100});
  EXPECT_EQ(guest::Read32(line + prim::kPolyPoints), points);
  EXPECT_EQ(guest::Read32(line + prim::kPolyColours), 0xABCDu);
  EXPECT_EQ(guest::Read16(line + prim::kFlags), 0x100);
  const uint32_t quad = CallCdecl(sub_000B5030, {0x12345, points, points, 0, 0, 0, 0, uv, 0x500});
  EXPECT_EQ(guest::Read32(quad + prim::kQuadUv), 0u);
  EXPECT_EQ(guest::Read16(quad + prim::kFlags), 0x400) << "bit 8 is cleared";
  EXPECT_EQ(guest::Read16(quad + prim::kQuadShape), 0x2345);
  const uint32_t one_pair = CallCdecl(sub_000B5030, {0, points, points, 0, 0, 0, 0, uv, 0x600});
  const uint32_t used = PoolUsed();
  EXPECT_NE(guest::Read32(one_pair + prim::kQuadUv), 0u);
  // The copy's offset from the pool's base, taken from the used bytes, leaves 8: the copy is the
  // last thing in the pool and holds one pair, not the four that uv has room for.
  EXPECT_EQ(used - (guest::Read32(one_pair + prim::kQuadUv) - guest::Read32(kPoolBase)), 8u);
}

TEST_F(Primitives, TheConvenienceBuildersIgnoreTheirFirstArgument) {
  const uint32_t a = Vec(1, 2, 3), b = Vec(4, 5, 6);
  const uint32_t one = CallCdecl(sub_000B5570, {0, a, b, 0x11223344});
  const uint32_t two = CallCdecl(sub_000B5570, {0xDEADBEEF, a, b, 0x11223344});
  // The comparison starts at byte 4 because the first word is the list link, which differs: the
  // first item points to the second. The 36 bytes after it are the rest of a 40-byte line.
  EXPECT_EQ(ReadBytes(one + 4, 36), ReadBytes(two + 4, 36));
  EXPECT_EQ(guest::Read16(one + prim::kFlags), 0x17);
  EXPECT_EQ(guest::Read32(one + prim::kLineColourA), 0x11223344u);

  // The builder takes no segment count, so 32 is its own choice.
  const uint32_t circle = CallCdecl(sub_000B56B0, {7, a, guest::F(2.5f), 0xFF});
  EXPECT_EQ(guest::Read8(circle + prim::kCircleSegments), 32);
  EXPECT_EQ(guest::ReadF32(circle + prim::kCircleRadius), 2.5f);
  EXPECT_EQ(guest::Read32(circle + prim::kCircleColour), 0xFFu);
}

TEST_F(Primitives, TheMarkerCopiesItsTransformedPoints) {
  const uint32_t m = Alloc(48);
  guest::Fill(m, 0, 48);
  // The matrix is three rows of four floats, so steps of 20 bytes walk the diagonal. Byte 12 is
  // the end of the first row, the shift along x.
  for (uint32_t i = 0; i < 3; ++i) guest::WriteF32(m + 20 * i, 1.0f);
  guest::WriteF32(m + 12, 10.0f);
  const uint32_t item = CallCdecl(sub_000B56D0, {0, m, guest::F(2.0f), guest::F(3.0f), 0x77});
  ASSERT_NE(item, 0u);
  // Bit 9 means the points were copied into the pool, and bit 8 that 0x77 is kept as one colour
  // and not as an array's address.
  EXPECT_EQ(guest::Read16(item + prim::kFlags), 0x300);
  EXPECT_EQ(guest::Read32(item + prim::kPolyColours), 0x77u);
  const uint32_t p = guest::Read32(item + prim::kPolyPoints);
  std::vector<float> got;
  for (uint32_t i = 0; i < 12; ++i) got.push_back(guest::ReadF32(p + 4 * i));
  // Four points: the origin, 2 along z, 3 along y and the origin again, each moved by 10 in x.
  // Repeating the first point closes the outline.
  EXPECT_THAT(got, ElementsAre(10, 0, 0, 10, 0, 2, 10, 3, 0, 10, 0, 0));
}

TEST_F(Primitives, TheProjectionOfAnUnknownViewKindWritesNothing) {
  const uint32_t view = Alloc(84), out = Alloc(64);
  guest::Fill(view, 0, 84);
  // The pattern shows whether the output was touched; zeros could also have come from a matrix.
  guest::Fill(out, 0x5A, 64);
  // The view's kind is the byte at 80. Kind 4 answers 0xFFFFFFFF and leaves the output alone.
  guest::Write8(view + 80, 4);
  EXPECT_EQ(CallCdecl(sub_000B4C70, {}, {.eax = view, .ecx = 9, .edx = out}), 0xFFFFFFFFu);
  EXPECT_EQ(ReadBytes(out, 64), Bytes(64, 0x5A));
  const float f[] = {1, 100, 1, -1, -1, 1};  // near, far, top, bottom, left, right
  // The six floats fill bytes 56 to 79 and end just before the kind byte. They must be there
  // before the kind is changed to 3 and the call is made again.
  for (uint32_t i = 0; i < 6; ++i) guest::WriteF32(view + 56 + 4 * i, f[i]);
  guest::Write8(view + 80, 3);
  EXPECT_EQ(CallCdecl(sub_000B4C70, {}, {.eax = view, .edx = out}), 1u);
  EXPECT_NE(ReadBytes(out, 64), Bytes(64, 0x5A));
}

}  // namespace
}  // namespace overlay_test

namespace overlay_test {
namespace {

TEST_F(Primitives, TheDebugBoxAddsItsOutlineThreeEdgesAndTheFacesInOrder) {
  const uint32_t m = Alloc(48);
  guest::Fill(m, 0, 48);
  // An identity without a shift, so the corners expected below are the box's own coordinates.
  for (uint32_t i = 0; i < 3; ++i) guest::WriteF32(m + 20 * i, 1.0f);
  CallCdecl(sub_000B8730, {0, m, Vec(0, 0, 0), Vec(1, 2, 3), 0x112233FF, 0x3F0000});
  std::vector<int> kinds;
  std::vector<std::vector<float>> first_faces;
  for (const uint32_t item : List(group::kHeadA)) {
    kinds.push_back(guest::Read8(item + prim::kKind));
    // Lines and the outline add to the list of kinds alone; the checks below hold for faces, which
    // are kind 4.
    if (kinds.back() != 4) continue;
    // The alpha is the low byte: 0xFF / 4 is 0x3F, and the three colour bytes stay.
    EXPECT_EQ(guest::Read32(item + 12), 0x1122333Fu) << "a quarter of the alpha";
    EXPECT_EQ(guest::Read16(item + 20), 4);
    const uint32_t p = guest::Read32(item + 8);
    std::vector<float> corners;
    for (uint32_t i = 0; i < 12; ++i) corners.push_back(guest::ReadF32(p + 4 * i));
    first_faces.push_back(corners);
  }
  // The order on the list matters here: one polyline, three lines, then six faces.
  EXPECT_THAT(kinds, ElementsAre(2, 1, 1, 1, 4, 4, 4, 4, 4, 4));
  using F = std::vector<float>;
  // Each face is four x, y, z corners in zigzag order, the second and third not being opposite
  // ends of the face but of its diagonal, as a triangle strip needs.
  EXPECT_THAT(first_faces, ElementsAre(F{0, 0, 3, 1, 0, 3, 0, 2, 3, 1, 2, 3},    // z = b.z
                                       F{0, 0, 0, 0, 2, 0, 0, 0, 3, 0, 2, 3},    // x = a.x
                                       F{0, 0, 0, 1, 0, 0, 0, 2, 0, 1, 2, 0},    // z = a.z
                                       F{1, 0, 0, 1, 2, 0, 1, 0, 3, 1, 2, 3},    // x = b.x
                                       F{0, 2, 0, 1, 2, 0, 0, 2, 3, 1, 2, 3},    // y = b.y
                                       F{0, 0, 0, 1, 0, 0, 0, 0, 3, 1, 0, 3}));  // y = a.y
  const uint32_t outline = List(group::kHeadA)[0];
  // Ten points make nine segments, and the three single lines bring them to the twelve edges of a
  // box.
  EXPECT_EQ(guest::Read16(outline + prim::kPolyCount), 10);
  EXPECT_EQ(guest::Read16(outline + prim::kFlags), 0x317);
}

TEST_F(Primitives, StripsCopyTheirArraysOrKeepTheCallersAndAFullPoolDisablesThem) {
  const uint32_t points = Alloc(36), uv = Alloc(32);
  // Without bit 9 the item refers to the caller's arrays, which must then outlive it. 0x10000009
  // splits into blend 0x10 and texture 9.
  const uint32_t kept =
      CallCdecl(sub_000B6FB0, {points, 0x55, uv, 0, 0, 3, 0x10000009, 0x030201, 0x100});
  EXPECT_EQ(guest::Read8(kept + prim::kKind), 5);
  EXPECT_EQ(guest::Read32(kept + 8), points);
  EXPECT_EQ(guest::Read32(kept + 16), uv);
  EXPECT_EQ(guest::Read16(kept + 22), 9);
  EXPECT_EQ(guest::Read8(kept + prim::kBlend), 0x10);
  EXPECT_EQ(guest::Read32(kPoolUsed), 36u) << "a fan's position word lies inside its pool bytes";
  // Room for the strip's 36 bytes and its three 12-byte points, with nothing over for the texture
  // pairs. The colour needs no room, since bit 8 keeps 0x55 as a value.
  FillPool(36 + 36);
  const uint32_t lost = CallCdecl(sub_000B6CB0, {points, 0x55, uv, 0, 0, 3, 0, 0, 0x300});
  ASSERT_NE(lost, 0u);
  EXPECT_EQ(guest::Read8(lost + prim::kKind), 0) << "the uv copy did not fit";
  EXPECT_THAT(List(group::kHeadA), ElementsAre(kept));
}

}  // namespace
}  // namespace overlay_test
