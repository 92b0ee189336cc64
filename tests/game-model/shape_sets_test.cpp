// Shape sets: list records, creation, linking, release, switching, flag
// operations and binding to node matrices.
#include "game/model/model_instance.h"
#include "game/scene/scene_node.h"
#include "tests/game-model/collision_fixture.h"

namespace collision_test {
namespace {

using testing::ElementsAre;

class ShapeSets : public CollisionTest {};

TEST_F(ShapeSets, HeadAndTailFormsLinkRecordAndSetsBothWays) {
  const uint32_t list = ListRecord(3);
  // The arguments are the shape count and the list record. This routine links at the head,
  // sub_0006F660 at the tail.
  const uint32_t a = CallCdecl(sub_0006F5A0, {2, list});
  ASSERT_NE(a, 0u);
  // The list is a ring closed through its record: with a single set, both links of the record name
  // the set and both links of the set name the record.
  EXPECT_EQ(Word(list + kListPrevious), a);
  EXPECT_EQ(Word(list + kListNext), a);
  EXPECT_EQ(Word(a + kSetPrevious), list);
  EXPECT_EQ(Word(a + kSetNext), list);
  EXPECT_EQ(Word(a + kSetSelf), a);
  EXPECT_EQ(Word(a + kSetCount), 2u);
  // The shapes follow the 64-byte header directly.
  EXPECT_EQ(Word(a + kSetShapes), a + 64);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Flags(Shape(a, i)), kInactive);
    for (uint32_t o = 4; o <= 28; o += 4) EXPECT_EQ(Word(Shape(a, i) + o), 0u) << o;
  }
  // The tail set is linked before the new head, so the order head, a, tail comes from the routine
  // used and not from the order of creation.
  const uint32_t tail = CallCdecl(sub_0006F660, {0, list});
  const uint32_t head = CallCdecl(sub_0006F5A0, {1, list});
  std::vector<uint32_t> order;
  ForEachSet(list, [&](uint32_t s) { order.push_back(s); });
  EXPECT_THAT(order, ElementsAre(head, a, tail));
  EXPECT_EQ(Word(list + kListSetCount), 3u);
  EXPECT_EQ(Word(list + kListPrevious), tail);
  EXPECT_EQ(Word(tail + kSetShapes), tail + 64);  // an empty set still points past its header
}

TEST_F(ShapeSets, AnExhaustedHeapGivesZeroAndAnUntouchedList) {
  const uint32_t list = ListRecord(1);
  // A block for 0x100000 shapes does not fit, so the call must fail before it changes a link or
  // the count. An empty record points at itself both ways.
  EXPECT_EQ(CallCdecl(sub_0006F5A0, {0x100000, list}), 0u);
  EXPECT_EQ(CallCdecl(sub_0006F660, {0x100000, list}), 0u);
  EXPECT_EQ(Word(list + kListNext), list);
  EXPECT_EQ(Word(list + kListPrevious), list);
  EXPECT_EQ(Word(list + kListSetCount), 0u);
}

TEST_F(ShapeSets, UnlinkingTwiceChangesNothingTheSecondTime) {
  const uint32_t list = ListRecord(0);
  const uint32_t a = NewSet(1), b = NewSet(1);
  // Unlinking zeroes the set's previous link and takes the count from 2 to 1. Repeating it must
  // not lower the count to 0 while b is still linked.
  CallCdecl(sub_0006F7A0, {a, list});
  EXPECT_EQ(Word(a + kSetPrevious), 0u);
  EXPECT_EQ(Word(list + kListNext), b);
  EXPECT_EQ(Word(b + kSetPrevious), list);
  EXPECT_EQ(Word(list + kListSetCount), 1u);
  CallCdecl(sub_0006F7A0, {a, list});
  EXPECT_EQ(Word(list + kListSetCount), 1u);
  // Releasing an unlinked set frees its block and leaves the list.
  CallCdecl(sub_0006F710, {a, list});
  EXPECT_EQ(Word(list + kListSetCount), 1u);
  // Here the set is still linked, so release has to unlink it as well, which leaves the record
  // pointing at itself.
  CallCdecl(sub_0006F710, {b, list});
  EXPECT_EQ(Word(list + kListNext), list);
  EXPECT_EQ(Word(list + kListSetCount), 0u);
  // Both blocks went back: the next set takes the first one's place.
  EXPECT_EQ(NewSet(1), a);
}

TEST_F(ShapeSets, LinkingAnExistingHeaderClearsItsWordsButNotTheShapes) {
  const uint32_t list = ListRecord(2);
  const uint32_t set = NewSet(1, ListRecord(0));
  // The set is taken off list 0 first, so that its header is free to be linked into list 2.
  CallCdecl(sub_0006F7A0, {set, ListRecord(0)});
  // Every word gets a value made from its own offset, such as 0xAB24 at 36, so a word that was
  // kept can be told from one that was cleared or moved.
  for (uint32_t o = 12; o < 64; o += 4) guest::Write32(set + o, 0xAB00 + o);
  CallCdecl(sub_0006F750, {set, list});
  EXPECT_EQ(Word(list + kListNext), set);
  EXPECT_EQ(Word(list + kListSetCount), 1u);
  // Together the two loops cover all 13 words from 12 to 60: nine are cleared and four keep their
  // pattern.
  for (uint32_t o : {12u, 16u, 20u, 24u, 28u, 32u, 40u, 44u, 48u}) EXPECT_EQ(Word(set + o), 0u);
  for (uint32_t o : {36u, 52u, 56u, 60u}) EXPECT_EQ(Word(set + o), 0xAB00 + o);
}

// Mode 1 clears kOff, 0 sets it and 2 returns shapes to kInactive. Any shape without a kind must
// stay kInactive throughout.
TEST_F(ShapeSets, SwitchModes) {
  const uint32_t set = NewSet(3);
  const uint32_t kindless = Shape(set, 2);
  Sphere(Shape(set, 0), Identity(), {0, 0, 0}, 1, kOff | kUnbound);
  Box(Shape(set, 1), 0, {0, 0, 0}, {1, 1, 1}, kSolidBox | kOff);
  CallCdecl(sub_0006F360, {set, 1});
  // Only kOff goes; switching on does not bind a shape, so kUnbound remains.
  EXPECT_EQ(Flags(Shape(set, 0)), kSphere | kUnbound);
  EXPECT_EQ(Flags(Shape(set, 1)), kSolidBox);
  EXPECT_EQ(Flags(kindless), kInactive);
  // 7 is not a mode, and the box stays on as mode 1 left it.
  CallCdecl(sub_0006F360, {set, 7});
  EXPECT_EQ(Flags(Shape(set, 1)), kSolidBox);
  CallCdecl(sub_0006F360, {set, 0});
  EXPECT_EQ(Flags(Shape(set, 1)), kSolidBox | kOff);
  CallCdecl(sub_0006F360, {set, 2});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Flags(Shape(set, i)), kInactive);
}

// A body that is not the routine's own: marks the shape, then resumes the
// loop where the routine's bodies do.
void ForeignOperation(X86Context& ctx, uint8_t* base) {
  // esi holds the set and edx the byte offset of the current shape within its array.
  const uint32_t shape = guest::Read32(ctx.esi + kSetShapes) + ctx.edx;
  // The registers are stored in spare flag bits for the test to read back: edi, the shape's index,
  // from bit 12 and ebp from bit 20.
  guest::Write32(shape, Flags(shape) | 0x80 | (ctx.edi << 12) | (ctx.ebp << 20));
  // The loop goes on only through this call, and it needs the registers as they were on entry.
  // Without it, shapes after the first match would not be visited.
  sub_0006F4AD(ctx, base);
}

TEST_F(ShapeSets, FlagOperationsFollowTheImageTable) {
  // The table lists the bodies out of order; entry 3 is someone else's code.
  WriteTable(0x6F4EC, {0x6F4D2, 0x6F4C8, 0x6F4CD, 0x123450});
  RegisterGuest(0x123450, &ForeignOperation);
  const uint32_t set = NewSet(3);
  Sphere(Shape(set, 0), 0, {0, 0, 0}, 1);
  Capsule(Shape(set, 1), 0, {0, 0, 0}, {1, 0, 0}, 1);
  Box(Shape(set, 2), 0, {0, 0, 0}, {1, 1, 1}, kSolidBox);
  // The last argument is a mask of kinds; the capsule is not in it and keeps its flags.
  CallCdecl(sub_0006F490, {set, 0, kSphere | kSolidBox});  // sets unbound
  EXPECT_EQ(Flags(Shape(set, 0)), kSphere | kUnbound);
  EXPECT_EQ(Flags(Shape(set, 1)), kCapsule);
  EXPECT_EQ(Flags(Shape(set, 2)), kSolidBox | kUnbound);
  CallCdecl(sub_0006F490, {set, 1, kCapsule});  // sets off
  EXPECT_EQ(Flags(Shape(set, 1)), kCapsule | kOff);
  CallCdecl(sub_0006F490, {set, 2, kCapsule | kSphere});  // clears off
  EXPECT_EQ(Flags(Shape(set, 1)), kCapsule);
  // Operations past the four entries do nothing even with a full mask. 0xFFFFFFFF checks that the
  // number is not taken as -1, which would pass a signed upper limit.
  for (uint32_t op : {4u, 0xFFFFFFFFu}) CallCdecl(sub_0006F490, {set, op, 0xFFFFFFFF});
  // Operation 0 is valid, but this mask matches none of the three kinds, so nothing becomes
  // unbound.
  CallCdecl(sub_0006F490, {set, 0, 0x40000000});
  EXPECT_EQ(Flags(Shape(set, 1)), kCapsule);
  // The foreign body sees each matching shape once, with the loop's registers.
  CallCdecl(sub_0006F490, {set, 3, kSphere | kCapsule});
  EXPECT_EQ(Flags(Shape(set, 0)), kSphere | kUnbound | 0x80 | (3u << 20));
  EXPECT_EQ(Flags(Shape(set, 1)), kCapsule | 0x80 | (1u << 12) | (3u << 20));
  EXPECT_EQ(Flags(Shape(set, 2)), kSolidBox | kUnbound);
}

TEST_F(ShapeSets, BindingFindsEachKindOfShapeItsMatrix) {
  // An instance of two ModelNodes: node 0 has a SceneNode, node 1 none.
  const uint32_t inst = Scratch() + 0x8000, nodes = inst + game::model::kInstanceHeaderSize;
  const uint32_t scene = Scratch() + 0xA000;
  guest::Write32(inst + game::model::kInstanceNodeCount, 2);
  guest::Write32(inst + game::model::kInstanceNodes, nodes);
  guest::Write32(nodes + game::model::kModelNodeScene, scene);
  guest::Write32(nodes + game::model::kModelNodeSize + game::model::kModelNodeScene, 0);
  const uint32_t set = NewSet(5);
  // In order: no node, a node with a SceneNode, a node without one, an index equal to the node
  // count, and a valid index on a shape without a kind.
  const int32_t index[] = {-1, 0, 1, 2, 0};
  for (int i = 0; i < 4; ++i) {
    // 0x5555 and 0x7777 are filler, so a matrix word that was written, zeroed or left alone can be
    // told apart.
    Sphere(Shape(set, i), 0x5555, {0, 0, 0}, 1, kUnbound | kOff);
    guest::Write32(Shape(set, i) + kShapeMatrix2, 0x7777);
  }
  guest::Write32(Shape(set, 4) + kShapeMatrix, 0x5555);  // kindless, flags 3
  for (int i = 0; i < 5; ++i) guest::Write32(Shape(set, i) + kShapeNode, index[i]);
  CallCdecl(sub_0006F3F0, {set, inst});
  // Index -1 selects the fixed matrix and counts as bound: kUnbound is cleared while kOff stays.
  EXPECT_EQ(Word(Shape(set, 0) + kShapeMatrix), kFixedMatrix);
  EXPECT_EQ(Flags(Shape(set, 0)), kSphere | kOff);
  EXPECT_EQ(Word(Shape(set, 1) + kShapeMatrix), scene + game::scene::kWorld);
  EXPECT_EQ(Flags(Shape(set, 1)), kSphere | kOff);
  // A failed lookup zeroes both matrix words, so no stale pointer remains, and the shape stays
  // unbound.
  for (int i : {2, 3}) {  // no SceneNode; an index past the node count
    EXPECT_EQ(Word(Shape(set, i) + kShapeMatrix), 0u) << i;
    EXPECT_EQ(Word(Shape(set, i) + kShapeMatrix2), 0u) << i;
    EXPECT_EQ(Flags(Shape(set, i)), kSphere | kOff | kUnbound) << i;
  }
  EXPECT_EQ(Word(Shape(set, 1) + kShapeMatrix2), 0u);
  // Node 0 would have given it a matrix, but a shape without a kind is skipped and keeps its
  // filler.
  EXPECT_EQ(Flags(Shape(set, 4)), kInactive);
  EXPECT_EQ(Word(Shape(set, 4) + kShapeMatrix), 0x5555u);
}

}  // namespace
}  // namespace collision_test
