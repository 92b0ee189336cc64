// The node programs' shape sets built from description lists.
#include <cstring>

#include "runtime/cpu/guest_function.h"
#include "tests/fixtures/shape_writer.h"
#include "tests/game-nodeprog/nodeprog_fixture.h"

// Builds shape sets from item lists laid out in guest memory and checks the shapes, state fields
// and links that come out. Item appends entries at a cursor, Build closes the list and runs the
// set builder, and Shape and ExpectPoint look at the result. Sizes are scaled by 3, lengths and
// coordinates by 2, so an expected value shows which scale was applied. The builder needs the node
// states allocated beforehand and an empty set slot in the instance.
GUEST_DECLARE(000AE5B0);

namespace nodeprog_test {
namespace {

// The low byte of an item's word; the tests OR option bits such as 0x100 above it.
enum Kind : uint8_t {
  kAhead = 1,
  kSphere = 2,
  kSphereAhead = 3,
  kSegment = 4,
  kCube = 5,
  kCentre = 18,
  kBox = 34
};

class ShapeLinks : public NodeProgTest {
 protected:
  void SetUp() override {
    NodeProgTest::SetUp();
    WriteFloats(0x1419DC, {2.0f});  // s1
    WriteFloats(0x141AA0, {3.0f});  // s2
    // The image's case table and the kinds' bytes.
    WriteTable(0xAEAC0, {0xAE71E, 0xAE7C3, 0xAE7E3, 0xAE80C, 0xAE849, 0xAE890, 0xAE8FD});
    // Kinds without a case of their own take 6, the last of the seven entries; kSegment is one of
    // them. The bytes begin right after the table: 0xAEAC0 plus 7 entries of 4 bytes is 0xAEADC,
    // the byte for kind 1.
    for (uint32_t kind = 1; kind <= 34; ++kind) guest::Write8(0xAEADB + kind, 6);
    guest::Write8(0xAEADB + kAhead, 0);
    guest::Write8(0xAEADB + kSphere, 1);
    guest::Write8(0xAEADB + kSphereAhead, 2);
    guest::Write8(0xAEADB + kCentre, 3);
    guest::Write8(0xAEADB + kCube, 4);
    guest::Write8(0xAEADB + kBox, 5);
    MakeInstanceWithStates(4);
    list_ = Data(512);
    cursor_ = list_;
  }
  // Appends a 16-byte head and then the extra floats, so eight extras make a 48-byte item. The
  // caller must stay inside the 512 bytes reserved for the list.
  void Item(uint32_t word, int16_t node, float size, float length, int16_t other = 0,
            std::initializer_list<float> extra = {}) {
    guest::Write32(cursor_, word);
    guest::Write16(cursor_ + 4, static_cast<uint16_t>(node));
    guest::Write16(cursor_ + 6, static_cast<uint16_t>(other));
    WriteFloats(cursor_ + 8, {size, length});
    WriteFloats(cursor_ + 16, extra);
    cursor_ += 16 + 4 * static_cast<uint32_t>(extra.size());
  }
  uint32_t Build(uint32_t options, uint32_t slot = 260) {
    // Written as 32 bits, this sets the node to -1 and the other node to 0. The cursor stays put,
    // so a later Item overwrites the end and the list can grow.
    guest::Write32(cursor_ + 4, 0xFFFF);  // the end
    return CallCdecl(sub_000AE5B0, {instance_, instance_ + slot, list_, options});
  }
  uint32_t Shape(uint32_t i, uint32_t slot = 260) const {
    // The slot holds the set, whose word at 60 points to an array of 64-byte shapes; the set must
    // have been built before this is called.
    return guest::Read32(guest::Read32(instance_ + slot) + 60) + 64 * i;
  }
  void ExpectPoint(uint32_t at, float x, float y, float z) const {
    EXPECT_EQ(F(at), x);
    EXPECT_EQ(F(at + 4), y);
    EXPECT_EQ(F(at + 8), z);
  }
  uint32_t list_ = 0, cursor_ = 0;
};

TEST_F(ShapeLinks, OneItemBuildsOneShape) {
  Item(kSphere, 2, 0.5f, 4);
  EXPECT_EQ(Build(0x4000 | 0x10000), 1u);
  EXPECT_EQ(SetCalls().created_counts, (std::vector<uint32_t>{1}));
  const uint32_t set = guest::Read32(instance_ + 260);
  EXPECT_EQ(guest::Read32(set + 48), 0x4000u);
  EXPECT_EQ(guest::Read32(set + 44), 0x40000000u);
  const uint32_t shape = Shape(0);
  EXPECT_EQ(guest::Read32(shape), 0x10005u);  // switched off until the runner runs
  EXPECT_EQ(guest::Read32(shape + 4), Scene(2) + 68);
  EXPECT_EQ(guest::Read32(shape + 8), 2u);
  ExpectPoint(shape + 32, 0, 0, 0);
  // Size 0.5 times s2 gives the radius 1.5.
  EXPECT_EQ(F(shape + 44), 1.5f);
  EXPECT_EQ(F(State(2) + 120), 8.0f);  // params[3] = length x s1
  EXPECT_EQ(Short(State(2), 98), 0);
  EXPECT_EQ(Flags(2), 0x40000000u);
  EXPECT_EQ(Flags(1), 0u);
}

TEST_F(ShapeLinks, ItemsOnOneNodeFillItsLinksInOrder) {
  Item(kSphereAhead | 0x10000, 1, 1, 1);
  Item(kSphere, 1, 1, 1);
  Item(kSphere, 3, 1, 1);
  EXPECT_EQ(Build(0x4000 | 0x80000, 264), 3u);
  EXPECT_EQ(Short(State(1), 98), 0);
  EXPECT_EQ(Short(State(1), 100), 1);
  EXPECT_EQ(Short(State(1), 102), -1);
  EXPECT_EQ(Short(State(3), 98), 2);
  EXPECT_EQ(Flags(1), 0x20000000u);  // marked; 0x80000 keeps 0x40000000 off
  EXPECT_EQ(Flags(3), 0u);
  ExpectPoint(Shape(0, 264) + 32, 4, 0, 0);  // L x s1 ahead, L = 1 x s1

  // A sixth shape on one node is built but not linked.
  MakeInstanceWithStates(2);
  cursor_ = list_;
  for (int i = 0; i < 6; ++i) Item(kSphere, 0, 1, 1);
  EXPECT_EQ(Build(0x4000), 6u);
  // The five links are 16-bit fields at 98 to 106; a sixth would land at 108, outside them.
  for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(Short(State(0), 98 + 2 * k), static_cast<int>(k));
  EXPECT_EQ(Short(State(1), 98), -1);
  // The game's own models do this: information, not an error.
  const std::string log = harness::LogText();
  EXPECT_NE(log.find("] node programs: node 0 has more than five shapes"), std::string::npos);
  EXPECT_EQ(log.find("error: node programs: node 0 has more than five shapes"), std::string::npos);
}

TEST_F(ShapeLinks, LongItemsAndBoxes) {
  // The eight extras are scaled by s1: 1 to 8 become 2 to 16, the fourth float of both corners
  // included.
  Item(kBox, 0, 1, 1, 0, {1, 2, 3, 4, 5, 6, 7, 8});
  // The fourth extra takes up room but is not used: the radius is size 1 times s2, so 3, and owes
  // nothing to the 99. Stepping over fewer than 32 bytes here would misread the items that follow.
  Item(kCentre, 1, 1, 1, 0, {1, 2, 3, 99});
  // L is 0.25 x s1 = 0.5, which puts the second end at 0.5 x s1 = 1 along x.
  Item(kSegment, 2, 2, 0.25f);
  Item(kCube, 3, 2, 1);
  EXPECT_EQ(Build(0x4000), 4u);
  const uint32_t box = Shape(0), centre = Shape(1), segment = Shape(2), cube = Shape(3);
  EXPECT_EQ(guest::Read32(box), 0x3F0011u);
  ExpectPoint(box + 32, 2, 4, 6);
  EXPECT_EQ(F(box + 44), 8.0f);
  ExpectPoint(box + 48, 10, 12, 14);
  EXPECT_EQ(F(box + 60), 16.0f);
  EXPECT_EQ(guest::Read32(centre), 0x10005u);
  ExpectPoint(centre + 32, 2, 4, 6);
  EXPECT_EQ(F(centre + 44), 3.0f);
  // The segment's second end on the node itself, L x s1 ahead.
  EXPECT_EQ(guest::Read32(segment), 0x10009u);
  EXPECT_EQ(guest::Read32(segment + 12), Scene(2) + 68);
  ExpectPoint(segment + 48, 1, 0, 0);
  EXPECT_EQ(F(segment + 60), 1.0f);
  EXPECT_EQ(guest::Read32(cube), 0x3F0011u);
  // Size 2 times s2 is the distance from the node to a face, so the corners lie at -6 and 6.
  ExpectPoint(cube + 32, -6, -6, -6);
  ExpectPoint(cube + 48, 6, 6, 6);
  EXPECT_EQ(F(cube + 44), 0.0f);
}

TEST_F(ShapeLinks, SecondEndsOnAnotherNodeOrFixed) {
  // Listed first, ahead of the item that reads node 3's length: 10 x s1 puts that item's second
  // end at 20.
  Item(kSphere, 3, 1, 5);  // node 3's params[3] = 10
  Item(kAhead | 0x100, 0, 1, 1, 3);
  Item(kAhead | 0x200, 2, 1, 1);
  Item(kSegment | 0x100, 1, 1, 1, 3);
  EXPECT_EQ(Build(0x4000), 4u);
  const uint32_t other = Shape(1), fixed = Shape(2), plain = Shape(3);
  EXPECT_EQ(guest::Read32(other + 12), Scene(3) + 68);
  ExpectPoint(other + 32, 4, 0, 0);
  ExpectPoint(other + 48, 20, 0, 0);
  EXPECT_EQ(guest::Read32(fixed), 0x10010009u);
  ExpectPoint(fixed + 48, 2, 4, 6);  // node 2's world translation
  EXPECT_EQ(F(fixed + 60), 1.0f);
  EXPECT_EQ(guest::Read32(plain + 12), Scene(3) + 68);
  // A segment joined to another node ends at that node's origin, without the length ahead that
  // kAhead adds.
  ExpectPoint(plain + 48, 0, 0, 0);
}

TEST_F(ShapeLinks, NothingIsBuiltTwiceOrWithoutStates) {
  Item(kSphere, 0, 1, 1);
  EXPECT_EQ(Build(0x4000), 1u);
  // The slot already holds a set, so the builder returns 0 and creates nothing.
  EXPECT_EQ(Build(0x4000), 0u);
  EXPECT_EQ(SetCalls().created_counts.size(), 1u);

  // The end entry now comes first, which makes the list empty; it is tried on the second slot
  // because the first is taken.
  guest::Write16(list_ + 4, 0xFFFF);
  EXPECT_EQ(CallCdecl(sub_000AE5B0, {instance_, instance_ + 264, list_, 0x4000}), 0u);
  MakeInstance(2);
  // Makes the item valid again, so the missing states are what causes the 0 that follows.
  guest::Write16(list_ + 4, 0);
  EXPECT_EQ(Build(0x4000), 0u);
  EXPECT_EQ(guest::Read32(instance_ + 260), 0u);

  // An item on a node outside the array gets a shape but no link.
  MakeInstanceWithStates(1);
  cursor_ = list_;
  Item(kSphere, 5, 1, 1);
  Item(kSphere, 0, 1, 1);
  EXPECT_EQ(Build(0x4000), 2u);
  EXPECT_EQ(guest::Read32(Shape(0)), 1u);
  // A link holds the shape's index in the set, and the unlinked shape 0 counts too, hence 1.
  EXPECT_EQ(Short(State(0), 98), 1);
}

// The shape-list writer's items and end entry, as the set builder reads them.
TEST_F(ShapeLinks, AWrittenListBuildsOneShapePerItem) {
  const std::vector<uint8_t> list = fixtures::WriteShapeList(
      {{.word = fixtures::kShapeCornered,
        .node = 0,
        .size = 1,
        .first = {1, 2, 3, 4},
        .second = {5, 6, 7, 8}},
       {.word = fixtures::kShapeCentred, .node = 1, .size = 1, .first = {1, 2, 3}},
       {.word = kSegment | 0x100, .node = 2, .other = 3, .size = 1, .length = 0.5f}});
  // Stops the test before the copy could run past the 512 bytes of the list.
  ASSERT_LE(list.size(), 512u);
  std::memcpy(guest::Host(list_), list.data(), list.size());
  // Called directly, since Build would write its own end at the unmoved cursor, over the first
  // item's node, and the writer's end entry would go untested.
  EXPECT_EQ(CallCdecl(sub_000AE5B0, {instance_, instance_ + 260, list_, 0x4000}), 3u);
  ExpectPoint(Shape(0) + 32, 2, 4, 6);
  ExpectPoint(Shape(0) + 48, 10, 12, 14);
  ExpectPoint(Shape(1) + 32, 2, 4, 6);
  EXPECT_EQ(F(Shape(1) + 44), 3.0f);
  EXPECT_EQ(guest::Read32(Shape(2) + 12), Scene(3) + 68);
  EXPECT_EQ(guest::Read32(Shape(2) + 8), 2u);
}

}  // namespace
}  // namespace nodeprog_test
