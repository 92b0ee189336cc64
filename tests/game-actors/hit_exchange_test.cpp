// Attack shapes: binding to nodes, the per-frame refresh, the contact
// centroid and the hit test.
#include "game/tasks/broadcast.h"
#include "tests/game-actors/actor_fixture.h"

GUEST_DECLARE(0004CC10);
GUEST_DECLARE(0004CD50);
GUEST_DECLARE(0004CFB0);
GUEST_DECLARE(0004D170);
GUEST_DECLARE(0004D220);

namespace actors_test {
namespace {

// Gives actor a_ a four-node model, a node map for the mirrored stance and an empty shape set. The
// bind calls write a shape into a free slot and return the node number, or 0xFFFFFFFF on failure.
// The refresh then moves bound shapes, and the hit test reads them.
class AttackShapes : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    WriteFloats(0x140AA8, {-1.0f});  // the mirror factor
    // A model of four nodes; node i's world matrix translates by (i, 0, 0).
    model_ = Alloc(64);
    const uint32_t count = Alloc(16), nodes = Alloc(180 * 4);
    guest::Write16(count, 4);
    Set(model_ + 36, static_cast<int32_t>(count));
    Set(model_ + 56, static_cast<int32_t>(nodes));
    for (uint32_t i = 0; i < 4; ++i) {
      const uint32_t scene = Alloc(128);
      // A node record is 180 bytes and holds its scene block's address at offset 168. The matrix
      // starts 68 bytes into that block as three rows of four, with the translation last in each
      // row.
      Set(nodes + 180 * i + 168, static_cast<int32_t>(scene));
      WriteFloats(scene + 68, {1, 0, 0, static_cast<float>(i), 0, 1, 0, 0, 0, 0, 1, 0});
    }
    motion_ = Alloc(64);
    const uint32_t mirrored = Alloc(16);  // facing the other way: nodes 1 and 2 swap
    // The entry for node n sits at offset 2 + 2n, after this leading halfword, so node 1 reads the
    // 2 at offset 4.
    guest::Write16(mirrored, 3);
    guest::Write16(mirrored + 2, 0);
    guest::Write16(mirrored + 4, 2);
    guest::Write16(mirrored + 6, 1);
    Set(motion_ + 40, static_cast<int32_t>(mirrored));
    Set(a_ + kActorInstance, static_cast<int32_t>(model_));
    Set(a_ + kActorPartMap, static_cast<int32_t>(motion_));
    set_ = NewShapeSet(20);
    // Flags of 3 leave a slot free for binding, so a bind takes the lowest slot.
    for (uint32_t k = 0; k < 24; ++k) Set(Shape(set_, k) + kShapeFlags, 3);
    Set(a_ + kActorAttackShapes, static_cast<int32_t>(set_));
    v_ = Alloc(16);
    // The first three values are an offset from the node, the fourth is the radius.
    WriteFloats(v_, {0.5f, 0.25f, 2.0f, 0.75f});
  }
  uint32_t model_ = 0, motion_ = 0, set_ = 0, v_ = 0;
};

TEST_F(AttackShapes, BindOneNode) {
  Set(Shape(set_, 0) + kShapeFlags, 8);  // in use: never taken
  EXPECT_EQ(CallCdecl(sub_0004CC10, {a_, 0, 2, v_}), 2u);
  const uint32_t s = Shape(set_, 1);
  EXPECT_EQ(guest::Read32(s + kShapeFlags), 8u);
  EXPECT_EQ(guest::Read32(s + kShapeMatrix), 0x9BFB40u);
  EXPECT_EQ(guest::Read32(s + kShapeNode), 2u);
  // Node 2 stands at x = 2, plus the offset 0.5. A new shape gets the same first and second
  // centre, so it starts without any movement.
  EXPECT_FLOAT_EQ(F32(s + kShapeSecond), 2.5f);
  EXPECT_FLOAT_EQ(F32(s + kShapeFirst), 2.5f);
  EXPECT_FLOAT_EQ(F32(s + kShapeRadius), 0.75f);
  // A second argument of 1 binds a trigger shape, flagged 0x1004 instead of 8. Slots 0 and 1 are
  // in use by now, so it lands in slot 2.
  EXPECT_EQ(CallCdecl(sub_0004CC10, {a_, 1, 3, v_}), 3u);
  EXPECT_EQ(guest::Read32(Shape(set_, 2) + kShapeFlags), 0x1004u);
}

TEST_F(AttackShapes, BindPastTheNodeCountFails) {
  // Nodes count from 0, so 4 is the first invalid one. The failed bind must leave the slot free.
  EXPECT_EQ(CallCdecl(sub_0004CC10, {a_, 0, 4, v_}), 0xFFFFFFFFu);
  EXPECT_EQ(guest::Read32(Shape(set_, 0) + kShapeFlags), 3u);
  // Facing the other way, every free slot looked at mirrors v.z once.
  guest::Write8(motion_, 0x4);
  EXPECT_EQ(CallCdecl(sub_0004CC10, {a_, 0, 9, v_}), 0xFFFFFFFFu);
  // The bind flips z in the caller's own vector, so an odd number of slots would leave -2 here.
  EXPECT_FLOAT_EQ(F32(v_ + 8), 2.0f);  // 20 slots: (-1)^20
  Set(a_ + kActorInstance, 0);         // no model: no valid node
  EXPECT_EQ(CallCdecl(sub_0004CC10, {a_, 0, 0, v_}), 0xFFFFFFFFu);
}

TEST_F(AttackShapes, BindRemapsWhenFacingTheOtherWay) {
  // Bit 2 of the motion's first byte selects the mirrored stance.
  guest::Write8(motion_, 0x4);
  EXPECT_EQ(CallCdecl(sub_0004CC10, {a_, 0, 1, v_}), 1u);
  const uint32_t s = Shape(set_, 0);
  EXPECT_EQ(guest::Read32(s + kShapeNode), 1u);  // the script's node is kept
  EXPECT_FLOAT_EQ(F32(s + kShapeSecond), 2.5f);  // drawn at node 2
  // Slot 0 is free at once, so z is flipped a single time: 2 x -1.
  EXPECT_FLOAT_EQ(F32(s + kShapeContact + 8), -2.0f);
}

TEST_F(AttackShapes, BindBetweenTwoNodesAndRefresh) {
  EXPECT_EQ(CallCdecl(sub_0004CD50, {a_, 0, 3, v_, 1, guest::F(0.25f)}), 3u);
  const uint32_t s = Shape(set_, 0);
  EXPECT_EQ(guest::Read32(s + kShapeFlags), 0x20000008u);
  // For a shape between two nodes this field holds the second node's number, not a matrix address.
  EXPECT_EQ(guest::Read32(s + kShapeMatrix2), 1u);
  EXPECT_FLOAT_EQ(F32(s + kShapeSecond), 2.0f);  // 1.5 + (3.5 - 1.5) x 0.25
  EXPECT_FLOAT_EQ(F32(s + kShapeBlend), 0.25f);
  EXPECT_EQ(CallCdecl(sub_0004CD50, {a_, 0, 3, v_, 7, guest::F(0.25f)}), 0xFFFFFFFFu);
  // The refresh keeps the last centre and takes the nodes' new places.
  const uint32_t scene3 = guest::Read32(guest::Read32(model_ + 56) + 180 * 3 + 168);
  WriteFloats(scene3 + 68 + 12, {7.0f});
  CallCdecl(sub_0004CFB0, {a_});
  EXPECT_FLOAT_EQ(F32(s + kShapeFirst), 2.0f);
  EXPECT_FLOAT_EQ(F32(s + kShapeSecond), 3.0f);  // 1.5 + (7.5 - 1.5) x 0.25
}

TEST_F(AttackShapes, Centroid) {
  const uint32_t set = NewShapeSet(3), out = Alloc(16);
  // Filled with 9s so that the zero below proves the routine wrote the result.
  WriteFloats(out, {9, 9, 9});
  EXPECT_EQ(CallCdecl(sub_0004D170, {set, out}), out);
  EXPECT_FLOAT_EQ(F32(out), 0.0f);  // no contact: the origin
  for (uint32_t k = 0; k < 3; ++k) {
    const uint32_t m = Alloc(48);
    WriteFloats(m, {1, 0, 0, 2.0f * k, 0, 1, 0, 4.0f, 0, 0, 1, 0});
    Set(Shape(set, k) + kShapeMatrix, static_cast<int32_t>(m));
    // A depth above zero makes the shape count as a contact.
    SetF(Shape(set, k) + kShapeDepth, 1.0f);
  }
  Set(Shape(set, 1) + kShapeFlags, 1);  // off
  CallCdecl(sub_0004D170, {set, out});
  EXPECT_FLOAT_EQ(F32(out), 2.0f);  // (0 + 4) / 2
  EXPECT_FLOAT_EQ(F32(out + 4), 4.0f);
}

// Puts one live shape on the attacker. The test returns 4 for a proximity hit, 1 for a shape
// contact and 0 for a miss.
class HitTest : public AttackShapes {
 protected:
  uint32_t Test() { return CallCdecl(sub_0004D220, {a_, b_, point_}); }
  void SetUp() override {
    AttackShapes::SetUp();
    point_ = Alloc(16);
    Set(set_ + kSetCount, 1);
    Set(Shape(set_, 0) + kShapeFlags, 8);
    // A negative radius marks a proximity shape whose reach is the magnitude, here 1.5.
    SetF(Shape(set_, 0) + kShapeRadius, -1.5f);
    SetF3(b_ + kActorPosition, 4, 5, 6);
  }
  uint32_t point_ = 0;
};

TEST_F(HitTest, ProximityReach) {
  // The distance must be strictly below the reach: 1.4 hits and 1.5 misses. The hit point is the
  // defender's position, with 0 in its fourth component.
  SetF(a_ + kActorDistance, 1.4f);
  EXPECT_EQ(Test(), 4u);
  EXPECT_FLOAT_EQ(F32(point_ + 4), 5.0f);
  EXPECT_FLOAT_EQ(F32(point_ + 12), 0.0f);
  SetF(a_ + kActorDistance, 1.5f);
  EXPECT_EQ(Test(), 0u);
  SetF(a_ + kActorDistance, 1.0f);
  Set(b_ + kActorStatus, 0x40000);  // out of reach of proximity hits
  EXPECT_EQ(Test(), 0u);
}

// Move flag bits 18 and 16 each shield the defender from the hit. Move bit 27 lifts the shield,
// and attack bit 12 goes through it.
TEST_F(HitTest, GuardedDefenderOnlyByBit12) {
  SetF(a_ + kActorDistance, 1.0f);
  Set(b_ + kActorMoveFlags, 0x40000);
  EXPECT_EQ(Test(), 0u);
  Set(b_ + kActorMoveFlags, 0x10000);
  EXPECT_EQ(Test(), 0u);
  Set(b_ + kActorMoveFlags, 0x8010000);  // bit 27: no guard
  EXPECT_EQ(Test(), 4u);
  Set(b_ + kActorMoveFlags, 0x10000);
  Set(a_ + kActorAttack, 0x1000);
  EXPECT_EQ(Test(), 4u);
}

TEST_F(HitTest, ShapeHitPointBetweenTheCentresAndTheContacts) {
  SetF(Shape(set_, 0) + kShapeRadius, 0.5f);
  SetF3(Shape(set_, 0) + kShapeFirst, 0, 0, 0);
  SetF3(Shape(set_, 0) + kShapeSecond, 2, 2, 0);
  const uint32_t hurt = NewShapeSet(1), m = Alloc(48);
  WriteFloats(m, {1, 0, 0, 3, 0, 1, 0, 3, 0, 0, 1, 4});
  Set(Shape(hurt, 0) + kShapeMatrix, static_cast<int32_t>(m));
  // Without a depth this shape would not enter the contact centroid, and the hit point would be
  // averaged with the origin.
  SetF(Shape(hurt, 0) + kShapeDepth, 0.5f);
  Set(b_ + kActorHurtShapes, static_cast<int32_t>(hurt));
  // The stubbed contact count decides between hit and miss, while the geometry above only places
  // the hit point.
  Answers()["contacts"] = 1;
  EXPECT_EQ(Test(), 1u);
  EXPECT_FLOAT_EQ(F32(point_), 2.0f);  // ((1, 1, 0) + (3, 3, 4)) / 2
  EXPECT_FLOAT_EQ(F32(point_ + 8), 2.0f);
  EXPECT_FLOAT_EQ(F32(point_ + 12), 1.0f);
  Answers()["contacts"] = 0;
  EXPECT_EQ(Test(), 0u);
}

TEST_F(HitTest, TriggerShapeBroadcastsAndGoesOn) {
  Set(Shape(set_, 0) + kShapeFlags, 0x1004);
  Set(set_ + kSetCount, 2);
  Set(Shape(set_, 1) + kShapeFlags, 8);
  // The trigger in slot 0 does not end the search, so the result 4 comes from this proximity
  // shape.
  SetF(Shape(set_, 1) + kShapeRadius, -9.0f);
  Answers()["test"] = 1;
  // The broadcast strength follows the attacker's weight: 100 gives 5 and 19 gives 0, as a
  // division by 20 that drops the remainder would.
  Set(a_ + kActorWeight, 100);
  EXPECT_EQ(Test(), 4u);
  EXPECT_EQ(guest::Read32(tasks::broadcast::kArgument), 5u);
  EXPECT_EQ(CallsOf("broadcast").size(), 1u);
  Set(a_ + kActorWeight, 19);  // strength 0: nothing sent
  Test();
  EXPECT_EQ(CallsOf("broadcast").size(), 1u);
}

}  // namespace
}  // namespace actors_test
