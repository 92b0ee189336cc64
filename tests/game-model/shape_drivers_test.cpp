// The shape test drivers: the test chosen by kind, the roles and vector
// signs, the category filter and the hit chain.
#include "tests/game-model/collision_fixture.h"

namespace collision_test {
namespace {

using testing::ElementsAre;

class ShapeDrivers : public CollisionTest {
 protected:
  void SetUp() override {
    CollisionTest::SetUp();
    list_ = ListRecord(4);
    probe_ = Scratch() + 0x8000;  // a loose shape
    ident_ = Identity();
  }
  uint32_t Loose(uint32_t include = 1, uint32_t exclude = 0) {
    return CallCdecl(sub_00072310, {probe_, include, exclude, list_});
  }
  std::vector<uint32_t> Chain() const {
    std::vector<uint32_t> sets;
    ForEachHitSet(list_, [&](uint32_t s) { sets.push_back(s); });
    return sets;
  }
  uint32_t HitCount() const { return Word(list_ + kListHitCount); }
  uint32_t list_ = 0, probe_ = 0, ident_ = 0;
};

TEST_F(ShapeDrivers, TheChainRunsInReverseListOrderAndIsRebuiltEachCall) {
  uint32_t sets[3];
  for (int i = 0; i < 3; ++i) {
    sets[i] = NewSet(1, list_, 1 | (i == 2 ? 4u : 0u));
    Sphere(Shape(sets[i], 0), ident_, {10.0f * i, 0, 0}, 1);
  }
  guest::Write32(list_ + kListHits, 0xDEAD);
  Sphere(probe_, ident_, {10, 0, 0}, 25);  // reaches all three
  EXPECT_EQ(Loose(), sets[2]);
  EXPECT_THAT(Chain(), ElementsAre(sets[2], sets[1], sets[0]));
  EXPECT_EQ(HitCount(), 3u);
  // Set 2 filtered out: its stale link is not reachable from the new head.
  Sphere(probe_, ident_, {0, 0, 0}, 1);
  EXPECT_EQ(Loose(1, 4), sets[0]);
  EXPECT_THAT(Chain(), ElementsAre(sets[0]));
  EXPECT_EQ(HitCount(), 1u);
  EXPECT_EQ(Word(sets[2] + kSetHitNext), sets[1]);
  // A filter that passes no set, and an empty list.
  EXPECT_EQ(Loose(2), 0u);
  EXPECT_EQ(HitCount(), 0u);
  list_ = ListRecord(5);
  EXPECT_EQ(Loose(), 0u);
}

TEST_F(ShapeDrivers, ASetMeetsItsOwnShapesOnlyWhenAllowedAndNeverTheShapeItself) {
  const uint32_t set = NewSet(2, list_);
  Sphere(Shape(set, 0), ident_, {0, 0, 0}, 1);
  Sphere(Shape(set, 1), ident_, {1, 0, 0}, 1);
  SetContact(Shape(set, 0), {5, 5, 5, 5});
  SetContact(Shape(set, 1), {6, 6, 6, 6});
  EXPECT_EQ(CallCdecl(sub_00072250, {set, 0, 1, 0, list_}), 0u);
  EXPECT_EQ(ContactOf(Shape(set, 1)), (std::vector<float>{6, 6, 6, 6}));
  guest::Write32(set + kSetFlags, kSetSelfTest);
  EXPECT_EQ(CallCdecl(sub_00072250, {set, 0, 1, 0, list_}), set);
  EXPECT_EQ(ContactOf(Shape(set, 0)), (std::vector<float>{5, 5, 5, 5}));
  EXPECT_EQ(ContactOf(Shape(set, 1)), (std::vector<float>{-1, 0, 0, 1}));
  // A tested shape that is off, or outside its set, tests nothing.
  guest::Write32(list_ + kListHits, set);
  guest::Write32(Shape(set, 0), kSphere | kOff);
  EXPECT_EQ(CallCdecl(sub_00072250, {set, 0, 1, 0, list_}), 0u);
  EXPECT_EQ(Word(list_ + kListHits), 0u);
  EXPECT_EQ(CallCdecl(sub_00072250, {set, 2, 1, 0, list_}), 0u);
  EXPECT_EQ(CallCdecl(sub_00072250, {0, 0, 1, 0, list_}), 0u);
}

TEST_F(ShapeDrivers, ASphereAgainstACapsuleTurnsTheCapsulesVectorRound) {
  const uint32_t set = NewSet(1, list_);
  const uint32_t capsule = Shape(set, 0);
  Capsule(capsule, ident_, {10, 0, 0}, {20, 0, 0}, 1);
  // A miss: the old vector is negated, the old depth kept.
  SetContact(capsule, {1, 2, 3, 9});
  Sphere(probe_, ident_, {0, 0, 0}, 1);
  EXPECT_EQ(Loose(), 0u);
  EXPECT_EQ(ContactOf(capsule), (std::vector<float>{-1, -2, -3, 9}));
  // A hit beside the middle: the push for the sphere, away from the capsule.
  Sphere(probe_, ident_, {15, 1.5f, 0}, 1);
  EXPECT_EQ(Loose(), set);
  EXPECT_EQ(ContactOf(capsule), (std::vector<float>{0, 1.5f, 0, 0.5f}));
}

TEST_F(ShapeDrivers, ASolidBoxTestsOnlyTheSpheresAndTurnsTheirVectorsRound) {
  const uint32_t set = NewSet(4, list_);
  Sphere(Shape(set, 0), ident_, {-0.5f, 2, 2}, 1);          // hit
  Sphere(Shape(set, 1), ident_, {9, 2, 2}, 1);              // missed
  Sphere(Shape(set, 2), ident_, {-0.5f, 2, 2}, 1, kOff);    // off
  Capsule(Shape(set, 3), ident_, {0, 0, 0}, {4, 4, 4}, 1);  // not a sphere
  for (int i = 0; i < 4; ++i) SetContact(Shape(set, i), {7, 7, 7, 7});
  Box(probe_, 0, {0, 0, 0}, {4, 4, 4}, kSolidBox | kAllFaces);
  EXPECT_EQ(CallCdecl(sub_00072070, {set, 0, probe_}), 1u);
  EXPECT_EQ(ContactOf(Shape(set, 0)), (std::vector<float>{1, 0, 0, 0.5f}));
  EXPECT_EQ(ContactOf(Shape(set, 1)), (std::vector<float>{7, 7, 7, 0}));
  EXPECT_EQ(ContactOf(Shape(set, 2)), (std::vector<float>{7, 7, 7, 7}));
  EXPECT_EQ(ContactOf(Shape(set, 3)), (std::vector<float>{7, 7, 7, 7}));
  EXPECT_EQ(Flags(probe_) & kFaceField, 0xF400000u);
  // A box interior as the tested shape tests nothing.
  guest::Write32(probe_, kBoxInterior | kAllFaces);
  EXPECT_EQ(Loose(), 0u);
  EXPECT_EQ(ContactOf(Shape(set, 1)), (std::vector<float>{7, 7, 7, 0}));
}

TEST_F(ShapeDrivers, EachPairGoesToItsTest) {
  const uint32_t set = NewSet(5, list_);
  Sphere(Shape(set, 0), ident_, {0, 3, 0}, 1);
  Capsule(Shape(set, 1), ident_, {-5, -3, 0}, {5, -3, 0}, 1);
  Box(Shape(set, 2), 0, {-1, -1, 2}, {1, 1, 6}, kSolidBox | kAllFaces);
  Box(Shape(set, 3), 0, {-10, -10, -10}, {10, 10, 10}, kBoxInterior | kAllFaces);
  guest::Write32(Shape(set, 4), 0);  // no kind: skipped
  SetContact(Shape(set, 4), {7, 7, 7, 7});
  // A sphere at the origin of radius 2.5: touches all four.
  Sphere(probe_, ident_, {0, 0, 0}, 2.5f);
  EXPECT_EQ(CallCdecl(sub_00072070, {set, 0, probe_}), 3u);  // the interior holds it inside
  EXPECT_EQ(ContactOf(Shape(set, 0)), (std::vector<float>{0, -3, 0, 0.5f}));
  EXPECT_EQ(ContactOf(Shape(set, 1)), (std::vector<float>{0, 3, 0, 0.5f}));
  EXPECT_EQ(ContactOf(Shape(set, 2)), (std::vector<float>{0, 0, -1, 0.5f}));
  EXPECT_EQ(ContactOf(Shape(set, 3))[3], 0.0f);
  EXPECT_EQ(ContactOf(Shape(set, 4)), (std::vector<float>{7, 7, 7, 7}));
  // A capsule into the solid box: the world point where it enters, depth 1.
  Capsule(probe_, ident_, {0, 0, 0}, {0, 0, 5}, 0.5f);
  guest::Write32(set + kSetCount, 3);
  EXPECT_EQ(CallCdecl(sub_00072070, {set, 0, probe_}), 1u);
  EXPECT_EQ(ContactOf(Shape(set, 2)), (std::vector<float>{0, 0, 2, 1}));
  // A set without shapes.
  guest::Write32(set + kSetCount, 0);
  EXPECT_EQ(CallCdecl(sub_00072070, {set, 0, probe_}), 0u);
}

}  // namespace
}  // namespace collision_test
