// Hit application: guard, guard break, chain reduction, damage, timers, the
// reaction kind bits and the common end.
#include "tests/game-actors/actor_fixture.h"

GUEST_DECLARE(0004B900);

namespace actors_test {
namespace {

class Hits : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    WriteFloats(0x142AC0, {3.0f});    // reach of a proximity hit
    WriteFloats(0x142ABC, {0.25f});   // its strength scale
    WriteFloats(0x142AB8, {1.0f});    // rise scale
    WriteFloats(0x1419DC, {1.0f});    // global scale
    WriteFloats(0x142AB0, {1.0f});    // rise normalisation
    WriteFloats(0x142AAC, {100.0f});  // and its limit
    WriteFloats(0x13FD00, {0.5f});    // protection scale
    WriteFloats(0x140AA8, {2.0f});    // vertical factor
    Set(a_ + kActorDamageBase, 10);
    Set(a_ + kActorSpark, 40);
    Set(a_ + kActorDamageFactor, 256);
    Set(b_ + kActorDefenceFactor, 256);
    Set(b_ + kActorWeight, 100);
    point_ = Alloc(16);
  }
  uint32_t Hit(uint32_t scale = 128, uint32_t kind = 1) {
    return CallCdecl(sub_0004B900, {a_, b_, scale, kind, point_});
  }
  uint32_t point_ = 0;
};

TEST_F(Hits, CleanHit) {
  Set(b_ + kActorStatus, 0x6000000);  // bits 25 and 26 are replaced
  EXPECT_EQ(Hit(), 3u);
  EXPECT_EQ(I32(b_ + kActorPendingHit), 40);
  EXPECT_EQ(guest::Read32(a_ + kActorStatus), 8u);
  EXPECT_EQ(guest::Read32(b_ + kActorStatus), 0x24000000u);
  EXPECT_EQ(I32(a_ + kActorAttackSlot), -1);
  EXPECT_EQ(guest::Read16(a_ + kActorChain), 1);
  EXPECT_EQ(I32(a_ + kActorChainReduction), 40);
  EXPECT_EQ(I32(b_ + kActorReactionTimer), 16 * 256 - 1280);
  EXPECT_EQ(I32(b_ + kActorReactionCount), 0);
  EXPECT_EQ(I32(b_ + kActorDownTimer), 2560);
  // The rise: (10 x 96 + 2048) / weight 100.
  EXPECT_FLOAT_EQ(F32(b_ + kActorRise), 30.08f);
  EXPECT_FLOAT_EQ(F32(b_ + kActorDamping), 0.8125f);
  // Gauges: the attacker in phase 0 gains, the defender in phase 0 too.
  EXPECT_EQ(I32(a_ + kActorPendingGauge), 40 * 60 / 2);
  EXPECT_EQ(I32(b_ + kActorPendingGauge), 40 * 60 / 3);
  const std::string args = " " + std::to_string(static_cast<int32_t>(b_)) + " " +
                           std::to_string(static_cast<int32_t>(point_));
  EXPECT_THAT(Calls(), testing::ElementsAre("transition 7 4", "hitfx" + args + " 0 0 10"));
}

TEST_F(Hits, GuardBreak) {
  Set(a_ + kActorAttack, 0x20080);  // a high attack that breaks guards
  Set(b_ + kActorStatus, 0x1);
  Set(b_ + kActorMoveFlags, 0x1);  // guarding high
  EXPECT_EQ(Hit(), 3u);
  EXPECT_EQ(I32(b_ + kActorPendingHit), 20);  // half the power
  EXPECT_NE(guest::Read32(b_ + kActorHitFlags) & 0x100000, 0u);
  EXPECT_EQ(CallsOf("breakfx").size(), 1u);

  Calls().clear();
  Set(b_ + kActorStatus, 0x3);  // a low guard holds
  Set(b_ + kActorPendingHit, 0);
  EXPECT_EQ(Hit(), 2u);
  EXPECT_EQ(guest::Read32(b_ + kActorStatus), 0x42000007u);
  EXPECT_NE(guest::Read32(a_ + kActorStatus) & 32, 0u);
  EXPECT_EQ(I32(b_ + kActorPendingHit), 0);  // the attacker is in phase 0
  EXPECT_EQ(I32(b_ + kActorStun), 19 - 12);  // s = V + 9
  EXPECT_EQ(CallsOf("vibrate").back(), "vibrate 1 0 14");
  EXPECT_EQ(CallsOf("guardfx").size(), 1u);
  EXPECT_EQ(CallsOf("transition").size(), 1u);  // the break asks for it
}

TEST_F(Hits, GuardedHitTimersAndPushBack) {
  Set(a_ + kActorAttack, 0x100);
  Set(a_ + kActorState, 0x10);
  Set(b_ + kActorStatus, 0x1);
  Set(b_ + kActorMoveFlags, 0x801);  // guarding, and pushed back
  WriteFloats(0x142AB4, {300.0f});
  WriteFloats(0x142688, {2.0f});
  EXPECT_EQ(Hit(), 2u);
  EXPECT_EQ(I32(b_ + kActorPendingHit), 40 / -10);
  EXPECT_EQ(I32(b_ + kActorStun), 10 - 2);  // s = 10 / 2 + 5, held at 10..24
  EXPECT_FLOAT_EQ(F32(b_ + kActorSpeed), 6.0f);
  EXPECT_FLOAT_EQ(F32(b_ + kActorSpeedChange), -0.068359375f);
  EXPECT_EQ(I32(b_ + kActorPendingGauge), 60 * 40 / 8);
  EXPECT_EQ(I32(a_ + kActorPitch), 0x4000);
  EXPECT_EQ(guest::Read16(a_ + kActorChain), 1);
}

TEST_F(Hits, ChainReductionKeepsAFifth) {
  Set(b_ + kActorStatus, 0x20000000);
  guest::Write16(a_ + kActorChain, 255);  // past 254: no longer counted, still reduced
  Set(a_ + kActorChainReduction, 1000);
  EXPECT_EQ(Hit(), 3u);
  EXPECT_EQ(guest::Read16(a_ + kActorChain), 255);
  EXPECT_EQ(I32(b_ + kActorPendingHit), 8);  // 40 x 20 %
  EXPECT_EQ(I32(a_ + kActorChainReduction), 1002);
  guest::Write16(a_ + kActorChain, 1);
  Set(a_ + kActorChainReduction, 30);
  Hit();
  EXPECT_EQ(I32(b_ + kActorPendingHit), 28);  // 70 %
}

TEST_F(Hits, DamageAtLeastOneAtScaleZero) {
  EXPECT_EQ(Hit(0), 3u);
  EXPECT_EQ(I32(b_ + kActorPendingHit), 1);
  EXPECT_EQ(CallsOf("hitfx")[0].substr(CallsOf("hitfx")[0].size() - 2), " 1");
}

TEST_F(Hits, ProximityRecomputesTheStrengthFirst) {
  SetF(a_ + kActorDistance, 1.0f);
  Hit(128, 0x14);                        // only the low four bits count
  EXPECT_EQ(I32(a_ + kActorSpark), 20);  // (3 - 1) x 40 x 0.25
  EXPECT_EQ(I32(b_ + kActorPendingHit), 20);
}

TEST_F(Hits, DownTimerSaturatesOrHalves) {
  Set(b_ + kActorDownTimer, 76000);
  Hit();
  EXPECT_EQ(I32(b_ + kActorDownTimer), 76800);
  Set(b_ + kActorMoveFlags, 0x10000);  // a down move: kind bit 21 halves
  Hit();
  EXPECT_EQ(I32(b_ + kActorDownTimer), 38400);
  Set(b_ + kActorDownTimer, -1);
  Hit();
  EXPECT_EQ(I32(b_ + kActorDownTimer), -1);
}

TEST_F(Hits, ReactionKinds) {
  struct Case {
    uint32_t attack, old, move;
    uint32_t expected;  // the hit flags' kind bits 0x2FFF80
  } cases[] = {
      {0x80000, 0, 0, 0x80880},           // ground, launch
      {0x80000, 0x80000, 0, 0x80180},     // ground, already launched (old bit kept)
      {0x400000, 0, 0, 0x880},            //
      {0x400000 | 0x10000, 0, 0, 0},      // modifier without the mark: none
      {0x200000, 0x8000000, 0, 0x80480},  // marked: launches
      {0x100000, 0, 0, 0x280},            //
      {0x800000, 0, 0, 0x1080},           //
      {0x1000000, 0, 0x100, 0x82080},     // air table
      {0x4000000, 0, 0x800, 0x84080},     // rule R
      {0, 0, 0x800, 0x80880},             //
  };
  for (const Case& c : cases) {
    Set(a_ + kActorAttack, static_cast<int32_t>(c.attack));
    Set(b_ + kActorHitFlags, static_cast<int32_t>(c.old));
    Set(b_ + kActorMoveFlags, static_cast<int32_t>(c.move));
    Hit();
    EXPECT_EQ(guest::Read32(b_ + kActorHitFlags) & 0x2FFF80, c.expected) << std::hex << c.attack;
  }
}

TEST_F(Hits, CommonEnd) {
  guest::Write8(b_ + kActorProtection, 0x4);
  Set(a_ + kActorPitch, -1000);
  Set(a_ + kActorAttack, 0x20000000);
  SetF(b_ + kActorLift, 3.0f);
  Hit();
  EXPECT_FLOAT_EQ(F32(b_ + kActorRise), 0.0f);  // bit 29 drops the rise
  EXPECT_NE(guest::Read32(b_ + kActorHitFlags) & 0x8000, 0u);
  EXPECT_FLOAT_EQ(F32(b_ + kActorLift), 3.0f * 0.5f * 2.0f);
}

}  // namespace
}  // namespace actors_test
