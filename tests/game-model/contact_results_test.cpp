// Contact results read from a hit chain written by hand: the push sum, the
// deepest contact, the contact output, the nearest contact and the floor.
#include "tests/game-model/collision_fixture.h"

namespace collision_test {
namespace {

using testing::ElementsAre;
using testing::FloatEq;

class ContactResults : public CollisionTest {
 protected:
  void SetUp() override {
    CollisionTest::SetUp();
    list_ = ListRecord(6);
    guest::Write32(kContactShape, 0xAAAA);
    guest::Write32(kContactSet, 0xBBBB);
    guest::Write32(kContactIndex, 0xCCCC);
    for (uint32_t o = 0; o < 16; o += 4) guest::Write32(kContactBlock + o, 0x3F800000);
  }
  // A set of n spheres on the identity, pushed on the front of the chain.
  uint32_t Chained(int n) {
    const uint32_t set = NewSet(n, list_);
    const uint32_t m = Identity();
    for (int i = 0; i < n; ++i) Sphere(Shape(set, i), m, {0, 0, 0}, 1);
    guest::Write32(set + kSetHitNext, Word(list_ + kListHits));
    guest::Write32(list_ + kListHits, set);
    return set;
  }
  std::vector<float> Block() const { return Get(kContactBlock, 4); }
  double Sum() { return CallFloat(sub_0006FAE0, {list_}); }
  double Deepest() { return CallFloat(sub_0006F500, {list_}); }
  uint32_t list_ = 0;
};

TEST_F(ContactResults, AnEmptyChain) {
  EXPECT_EQ(Sum(), 0.0);
  EXPECT_EQ(Block(), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(Word(kContactShape), 0u);
  guest::Write32(kContactShape, 0xAAAA);
  EXPECT_EQ(Deepest(), kFar);
  EXPECT_EQ(Word(kContactShape), 0u);
  const uint32_t point = Put({0, 0, 0});
  EXPECT_EQ(CallFloat(sub_0006FD30, {point, list_}), kFar);
  EXPECT_EQ(CallFloat(sub_0006FE40, {point, list_, guest::F(100)}), kFar);
}

TEST_F(ContactResults, PushSumAndDeepest) {
  const uint32_t first = Chained(2), second = Chained(3);  // walk: second's shapes, then first's
  SetContact(Shape(second, 0), {2, 0, 0, 1});
  SetContact(Shape(second, 1), {0, -3, 0, 2});
  SetContact(Shape(second, 2), {0, 0, 9, 5});
  guest::Write32(Shape(second, 2), kSphere | kNotPushed);
  SetContact(Shape(first, 0), {0, 0, 0, 0.5f});  // no direction: pushes nowhere
  SetContact(Shape(first, 1), {0, 0, 1, 5});     // as deep as the left-out one
  guest::Write32(Shape(first, 1), kSphere | kOff);
  EXPECT_EQ(Sum(), 0.5);
  EXPECT_EQ(Block(), (std::vector<float>{1, -2, 0, 0}));
  EXPECT_EQ(Word(kContactShape), Shape(first, 0));
  EXPECT_EQ(Word(kContactSet), first);
  // Left out of the sum, not out of the deepest; the first of equals stays.
  guest::Write32(Shape(first, 1), kSphere);
  EXPECT_EQ(Deepest(), 5.0);
  EXPECT_EQ(Word(kContactShape), Shape(second, 2));
  EXPECT_EQ(Word(kContactSet), second);
}

TEST_F(ContactResults, OppositeContactsOfEqualDepthCancel) {
  const uint32_t set = Chained(2);
  SetContact(Shape(set, 0), {0, 3, 0, 1.5f});
  SetContact(Shape(set, 1), {0, -0.5f, 0, 1.5f});
  EXPECT_EQ(Sum(), 1.5);
  EXPECT_EQ(Block(), (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(ContactResults, ContactOutput) {
  const uint32_t set = Chained(2);
  const uint32_t point = Put({1, 2, 3});
  // A solid box hit on its min-x face: the point on that plane, in the world.
  Box(Shape(set, 0), Moved({10, 0, 0}), {-1, -1, -1}, {4, 4, 4},
      kSolidBox | kAllFaces | Hit(kMinX));
  SetContact(Shape(set, 0), {0, 0, 0, 0.75f});
  guest::Write32(Shape(set, 1), kSphere | kOff);
  EXPECT_EQ(CallFloat(sub_0006FC70, {point, list_}), 0.75);
  EXPECT_EQ(Get(kContactBlock, 3), (std::vector<float>{9, 2, 3}));
  // A sphere's contact: the point's address and the depth as words; the two
  // words after them are cleared.
  guest::Write32(Shape(set, 1), kSphere);
  SetContact(Shape(set, 1), {0, 0, 0, 2.5f});
  EXPECT_EQ(CallFloat(sub_0006FC70, {point, list_}), 2.5);
  EXPECT_EQ(Word(kContactBlock), point);
  EXPECT_THAT(Block(), ElementsAre(testing::_, 2.5f, 0, 0));
  // Nothing found: the list's address read as a float.
  guest::Write32(list_ + kListHits, 0);
  EXPECT_EQ(CallFloat(sub_0006FC70, {point, list_}), std::bit_cast<float>(list_));
}

TEST_F(ContactResults, BoxFacePoints) {
  const uint32_t box = Scratch() + 0x8000, out = Put({-7, -7, -7});
  const uint32_t point = Put({1, 2, 3});
  struct Case {
    uint32_t field;
    std::vector<float> out;
  } const cases[] = {
      {0x400000, {1, 2, -3}},    {0x800000, {-1, 2, 3}},  {0x1000000, {1, 2, 6}},
      {0x2000000, {4, 2, 3}},    {0x4000000, {1, -2, 3}}, {0x8000000, {1, 5, 3}},
      {0xC000000, {-7, -7, -7}},
  };
  for (const Case& c : cases) {
    Box(box, 0, {-1, -2, -3}, {4, 5, 6}, kSolidBox | c.field);
    WriteFloats(out, {-7, -7, -7});
    CallCdecl(sub_00072060, {box, point, out});
    EXPECT_EQ(Get(out, 3), c.out) << std::hex << c.field;
  }
}

TEST_F(ContactResults, NearestContact) {
  const uint32_t set = Chained(4);
  const uint32_t point = Put({0, 0, 0});
  Sphere(Shape(set, 0), Moved({3, 0, 0}), {0, 0, 0}, 1);   // its matrix's translation
  Box(Shape(set, 1), 0, {0, 0, 0}, {1, 1, 1}, kSolidBox);  // its contact words
  Box(Shape(set, 2), 0, {0, 0, 0}, {1, 1, 1}, kSolidBox);  // no depth
  Sphere(Shape(set, 3), Moved({0, 60, 0}), {0, 0, 0}, 1);  // beyond reach
  SetContact(Shape(set, 0), {0, 0, 0, 1});
  SetContact(Shape(set, 1), {0, 0, 2, 1});
  SetContact(Shape(set, 2), {0, 0, 0.5f, 0});
  SetContact(Shape(set, 3), {0, 0, 0, 1});
  EXPECT_EQ(CallFloat(sub_0006FD30, {point, list_}), 2.0);
  EXPECT_EQ(Word(kContactShape), Shape(set, 1));
  EXPECT_EQ(Word(kContactSet), set);
  EXPECT_EQ(Word(kContactIndex), 1u);
  // Only the shape beyond reach: nothing found.
  for (int i : {0, 1}) guest::Write32(Shape(set, i), kSphere | kOff);
  EXPECT_EQ(CallFloat(sub_0006FD30, {point, list_}), kFar);
  EXPECT_EQ(Word(kContactShape), 0u);
}

TEST_F(ContactResults, FloorBelowAPoint) {
  const uint32_t set = Chained(4);
  const uint32_t point = Put({0, 10, 0});
  const uint32_t top = kSolidBox | (kMaxY << 6), bottom = kBoxInterior | (kMinY << 6);
  Box(Shape(set, 0), Moved({0, 1, 0}), {0, 0, 0}, {4, 2, 4}, top);     // corner y 3: h 7
  Box(Shape(set, 1), Moved({1, 0, 0}), {0, 4, 0}, {4, 8, 4}, bottom);  // corner y 4: h 6
  Box(Shape(set, 2), 0, {0, 0, 0}, {1, 9.75f, 1}, top);                // within tolerance
  Box(Shape(set, 3), 0, {0, 0, 0}, {1, 50, 1}, top);                   // above the limit
  for (int i = 0; i < 4; ++i) SetContact(Shape(set, i), {0, 0, 0, 1});
  EXPECT_EQ(CallFloat(sub_0006FE40, {point, list_, guest::F(20)}), 6.0);
  EXPECT_EQ(Word(kContactShape), Shape(set, 1));
  EXPECT_EQ(Word(kContactIndex), 1u);
  // Every candidate's corner is written, also of those skipped.
  EXPECT_EQ(Get(Shape(set, 0) + kShapeContact, 3), (std::vector<float>{4, 3, 4}));
  EXPECT_EQ(Get(Shape(set, 1) + kShapeContact, 3), (std::vector<float>{1, 4, 0}));
  EXPECT_EQ(Get(Shape(set, 2) + kShapeContact, 3), (std::vector<float>{1, 9.75f, 1}));
  EXPECT_EQ(Get(Shape(set, 3) + kShapeContact, 3), (std::vector<float>{1, 50, 1}));
}

}  // namespace
}  // namespace collision_test
