// The launch speeds, hit direction and scale, the live-attack test and the
// attack-shape-on-node test.
#include "tests/game-actors/actor_fixture.h"

GUEST_DECLARE(0004B1F0);
GUEST_DECLARE(0004B300);
GUEST_DECLARE(0004B3A0);
GUEST_DECLARE(0004B480);
GUEST_DECLARE(0004B540);
GUEST_DECLARE(0004B630);
GUEST_DECLARE(0004B730);
GUEST_DECLARE(0004B810);
GUEST_DECLARE(0004B8D0);

namespace actors_test {
namespace {

class Launch : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    // Scales chosen so every product is exact in single precision.
    WriteFloats(0x142A8C, {4000.0f, 2.0f, 3.0f, 5.0f, 7.0f, 0.5f, 11.0f, 13.0f});
    Set(b_ + kActorWeight, 0);  // speeds divided by 4000: the common scale cancels
  }
  float Speed() const { return F32(b_ + kActorSpeed); }
  float Lift() const { return F32(b_ + kActorLift); }
};

TEST_F(Launch, FullChainGivesAngleZeroAndTheFlightStart) {
  Set(a_ + kActorPitch, -0x2345);  // any attack angle: the chain flattens it to 0
  guest::Write16(a_ + kActorChain, 65);
  CallCdecl(sub_0004B1F0, {a_, b_});
  EXPECT_FLOAT_EQ(Speed(), 5.0f);  // cos 0 x the horizontal scale
  EXPECT_FLOAT_EQ(Lift(), 0.0f);
  EXPECT_FLOAT_EQ(F32(b_ + kActorDamping), 0.9375f);
  EXPECT_FLOAT_EQ(F32(b_ + kActorRise), 0.0f);
  EXPECT_FLOAT_EQ(F32(b_ + kActorSpeedChange), -0.048828125f);

  CallCdecl(sub_0004B300, {a_, b_});
  EXPECT_FLOAT_EQ(Speed(), 7.0f);
  EXPECT_FLOAT_EQ(Lift(), 0.0f);

  CallCdecl(sub_0004B540, {}, {.ecx = b_, .esi = a_});
  EXPECT_EQ(ctx().ecx, b_);
  EXPECT_FLOAT_EQ(Speed(), 5.0f);
}

TEST_F(Launch, AngleFollowsTheAttackAndThePoweredScale) {
  // b = 0x4000: 0x4000 x 6 / 8 + 8192 = 20480 (112.5 degrees), kept by p = 1.
  Set(a_ + kActorPitch, 0x4000);
  guest::Write16(a_ + kActorChain, 1);
  CallCdecl(sub_0004B1F0, {a_, b_});
  EXPECT_NEAR(Speed(), 5.0 * std::cos(M_PI * 112.5 / 180), 1e-5);
  EXPECT_NEAR(Lift(), 3.0 * std::sin(M_PI * 112.5 / 180), 1e-5);
  // A powered attacker (phase 1, attack bit 19) scales the horizontal speed.
  Set(a_ + kActorPitch, 0);  // angle 8192 * 64 / 64: 45 degrees
  Set(a_ + kActorState, 0x10);
  Set(a_ + kActorAttack, 0x80000);
  CallCdecl(sub_0004B1F0, {a_, b_});
  EXPECT_NEAR(Speed(), 10.0f * std::sqrt(0.5f), 1e-5);
  // The raise drops by its offset only when the attacker is powered.
  CallCdecl(sub_0004B3A0, {a_, b_});  // angle 12288: 67.5 degrees
  EXPECT_NEAR(Lift(), 11.0f * std::sin(M_PI * 67.5 / 180) - 0.5f, 1e-5);
  Set(a_ + kActorState, 0);
  CallCdecl(sub_0004B480, {a_, b_});  // angle 0
  EXPECT_FLOAT_EQ(Speed(), 13.0f);
  EXPECT_FLOAT_EQ(Lift(), 0.0f);
}

TEST_F(Launch, WeightDividesBothSpeeds) {
  Set(b_ + kActorWeight, 4000);
  guest::Write16(a_ + kActorChain, 65);
  CallCdecl(sub_0004B480, {a_, b_});
  EXPECT_FLOAT_EQ(Speed(), 6.5f);
}

TEST_F(Launch, HitDirection) {
  // d = D's facing - A's facing: its sign picks the side, 32768 - |d| how
  // squarely they faced each other.
  struct Case {
    int32_t d;
    uint32_t expected;
  } cases[] = {
      {-32768, 8 | 1}, {27308, 4 | 1},  {27307, 4}, {12744, 4},
      {12743, 4 | 2},  {-12743, 8 | 2}, {0, 4 | 2},
  };
  for (const Case& c : cases) {
    Set(b_ + kActorHitFlags, 0x4FFFFFFF);  // only bits 28, 29 and 31 are kept
    Set(b_ + kActorYaw0, 0x10000);         // the high half plays no part
    Set(a_ + kActorYaw0, -c.d);
    EXPECT_EQ(CallCdecl(sub_0004B630, {a_, b_}), c.expected) << c.d;
  }
}

TEST_F(Launch, DirectedAttackUsesItsOwnAngleUnlessTurnedAway) {
  Set(b_ + kActorYaw0, 0);
  Set(a_ + kActorPitch, 0x100);
  Set(a_ + kActorYaw0, 0x8000);
  Set(a_ + kActorYaw2, 0x2000);  // directed 45 degrees off
  EXPECT_EQ(CallCdecl(sub_0004B630, {a_, b_}), 4u);
  // A defender with status bit 22 squarely in front, attacker offset wide:
  // the facing term wins and the hit is marked.
  Set(a_ + kActorYaw2, 0);
  Set(a_ + kActorYaw1, 0x5000);
  Set(b_ + kActorStatus, 0x400000);
  EXPECT_EQ(CallCdecl(sub_0004B630, {a_, b_}), 0x800000u | 4 | 2);
  // The most negative offset is not wide: its absolute value wraps to itself.
  Set(a_ + kActorYaw1, INT32_MIN);
  EXPECT_EQ(CallCdecl(sub_0004B630, {a_, b_}), 8u | 1);
}

TEST_F(Launch, HitScale) {
  struct Case {
    uint32_t hit, status, move, timer, attack;
    uint32_t scale;
    bool marked;
  } cases[] = {
      {0, 0, 0, 0, 0, 128, false},
      {0x20000000, 0, 0, 0, 0, 153, true},
      {0x10000000, 0x20000000, 0, 0, 0, 128, false},
      {0, 0, 0x80000000, 1, 0, 153, true},
      {0x20000000, 0, 0x80000000, 1, 0, 153 * 153 / 128, true},
      {0, 0, 0x20, 0, 0x40, 256, false},
      {0, 0, 0x402, 0, 0, 153, false},
      {0x2, 0, 0, 0, 0, 153, false},
  };
  for (const Case& c : cases) {
    Set(b_ + kActorHitFlags, static_cast<int32_t>(c.hit));
    Set(b_ + kActorStatus, static_cast<int32_t>(c.status));
    Set(b_ + kActorMoveFlags, static_cast<int32_t>(c.move));
    Set(b_ + kActorTimer620, static_cast<int32_t>(c.timer));
    Set(a_ + kActorAttack, static_cast<int32_t>(c.attack));
    EXPECT_EQ(CallCdecl(sub_0004B730, {a_, b_}), c.scale) << c.hit << ' ' << c.move;
    EXPECT_EQ((guest::Read32(b_ + kActorHitFlags) & 0x8000000) != 0, c.marked);
  }
}

TEST_F(Launch, LiveAttack) {
  struct Case {
    int32_t base, slot, reset, event, move, move_time, marker, locks, attack, status;
    uint32_t live;
  } cases[] = {
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                  // no damage base
      {5, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0},                 // no slot
      {5, 0, 0x800000, -1, 0, 0, 0, 0, 0, 0, 0},          // event word negative
      {5, 0, 0x800000, 0, 0x8000, 256, 0, 0, 0, 0, 0},    // move not yet under way
      {5, 0, 0x800000, 0, 0x8000, 257, 0, 0, 0, 0, 1},    //
      {5, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0},                 // marker -1
      {5, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0},                  // lock byte bit 2
      {5, 0, 0, 0, 0, 0, 0, 0, 0x2000000, INT32_MIN, 0},  // bit 25 vs status sign
      {5, 0, 0, 0, 0x20, 0, 0, 0, 0x80, 0, 0},            // high: misses a crouch
      {5, 0, 0, 0, 0x30, 0, 0, 0, 0x80, 0, 1},            //
      {5, 0, 0, 0, 0x4000, 0, 0, 0, 0x40, 0, 0},          // low
      {5, 0, 0, 0, 0x10, 0, 0, 0, 0x100, 0, 0},           // middle
      {5, 0, 0, 0, 0, 0, 0, 0, 0x100, 0, 1},              //
  };
  Set(b_ + kActorTimeStep, 256);
  for (const Case& c : cases) {
    Set(a_ + kActorDamageBase, c.base);
    Set(a_ + kActorAttackSlot, c.slot);
    Set(a_ + kActorResetWord, c.reset);
    guest::Write16(a_ + kActorEvent, static_cast<uint16_t>(c.event));
    Set(b_ + kActorMoveFlags, c.move);
    Set(b_ + kActorMoveTime, c.move_time);
    Set(b_ + kActorHitMarker, c.marker);
    Set(b_ + kActorLocks, c.locks);
    Set(a_ + kActorAttack, c.attack);
    Set(b_ + kActorStatus, c.status);
    EXPECT_EQ(CallCdecl(sub_0004B810, {a_, b_}), c.live) << c.attack << ' ' << c.move;
  }
}

TEST_F(Launch, ShapeOnNodeLooksAtTwentySlotsOnly) {
  const uint32_t set = NewShapeSet(24);
  Set(a_ + kActorAttackShapes, static_cast<int32_t>(set));
  for (uint32_t k = 0; k < 24; ++k) Set(Shape(set, k) + kShapeFlags, 3);
  Set(Shape(set, 20) + kShapeFlags, 0);
  Set(Shape(set, 20) + kShapeNode, 17);
  EXPECT_EQ(CallCdecl(sub_0004B8D0, {a_, 17}), 0u);
  Set(Shape(set, 19) + kShapeFlags, 2);  // unbound
  Set(Shape(set, 19) + kShapeNode, 17);
  EXPECT_EQ(CallCdecl(sub_0004B8D0, {a_, 17}), 0u);
  Set(Shape(set, 19) + kShapeFlags, 0x8);
  EXPECT_EQ(CallCdecl(sub_0004B8D0, {a_, 17}), 1u);
  EXPECT_EQ(CallCdecl(sub_0004B8D0, {a_, 16}), 0u);
}

}  // namespace
}  // namespace actors_test
