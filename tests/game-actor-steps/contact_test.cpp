// The contact step over two fighters whose models place their body nodes
// where the test puts them; the motion-player toggle is recorded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/actors/actor_steps.h"
#include "game/model/motion/motion.h"
#include "tests/game-actor-steps/call_recorder.h"
#include "tests/harness/guest_test.h"
#include "tests/harness/stand_ins.h"

// The reach bonus stands in for itself here, counting its calls: the judge
// of an attack takes the defender's bonus from it.
int g_reach_calls = 0;
extern "C" void sub_0006CC10(X86Context& ctx, uint8_t* base) {
  ++g_reach_calls;
  __imp__sub_0006CC10(ctx, base);
}

namespace {

using steps_test::Calls;
using steps_test::Line;

class ContactTest : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    Calls().clear();
    harness::StandIn(0x72CC0, steps_test::Recorder<0x72CC0, 1>);
    WriteFloats(0x13FC68, {0.0f});
    WriteFloats(0x13FD18, {1.0f});
    WriteFloats(0x140BE0, {2.0f});
    WriteFloats(0x140BE4, {3.0f});
    WriteFloats(0x141AB0, {0.5f});
    WriteFloats(0x140DA0, {1.0f});
    guest::Write32(0x9C1F44, 0);
    a_ = Scratch();
    guest::Fill(a_, 0, 0x10000);
    b_ = a_ + 0x1000;
    Fighter(a_, a_ + 0x2000, 0.0f);
    Fighter(b_, a_ + 0x5000, 2.0f);
    guest::Write32(a_ + 56, b_);
    guest::Write32(b_ + 56, a_);
  }

  // A fighter standing at x with its body nodes 3 and 6, able to attack.
  void Fighter(uint32_t actor, uint32_t model, float x) {
    guest::Write32(actor + 264, model);
    guest::Write32(actor + 268, model + 0x2F00);  // its motion player
    const uint32_t nodes = model + 0x100;
    guest::Write32(model + 56, nodes);
    for (uint32_t i = 0; i < 7; ++i) {
      const uint32_t scene = model + 0x1000 + 136 * i;
      guest::Write32(nodes + 180 * i + 168, scene);
      guest::WriteF32(scene + 80, x);
      guest::WriteF32(scene + 96, i == 3 ? 1.0f : 1.5f);
      guest::WriteF32(scene + 112, 0.0f);
    }
    guest::Write16(actor + 2012, 0xFFFF);
    guest::Write32(actor + 288, 0x1);  // a target that the 0x200 attacks hit
  }
  // An attack that connects when it reaches and faces.
  void Attack(uint32_t actor, int16_t move, uint32_t extra = 0) {
    guest::Write32(actor + 2008, 0x1000 | 0x200 | extra);
    guest::Write16(actor + 2012, static_cast<uint16_t>(move));
    guest::WriteF32(actor + 2016, 10.0f);
    guest::Write32(actor + 292, 0x4000);
  }
  uint32_t R(uint32_t actor, uint32_t offset) { return guest::Read32(actor + offset); }
  void Settle() { CallCdecl(sub_0006CFB0, {a_}); }
  std::string Toggle(uint32_t actor) { return Line(0x72CC0, {R(actor, 268)}); }

  uint32_t a_ = 0, b_ = 0;
};

TEST_F(ContactTest, NoOpponentOrNoOpponentModelSettlesNothing) {
  Attack(a_, 5, 0x8000);
  guest::Write32(a_ + 56, 0);
  Settle();
  guest::Write32(a_ + 56, b_);
  guest::Write32(b_ + 264, 0);
  Settle();
  EXPECT_EQ(R(a_, 0), 0u);
  EXPECT_EQ(R(b_, 0), 0u);
  EXPECT_EQ(R(a_, 308), 0u);
  EXPECT_EQ(R(a_, 2008), 0x9200u);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(ContactTest, ThePairIsSettledOnceAFrame) {
  Attack(a_, 5);
  Settle();
  EXPECT_EQ(R(a_, 0), 0x200u);
  EXPECT_EQ(R(b_, 0), 0x200u);
  Attack(a_, 5);
  CallCdecl(sub_0006CFB0, {b_});
  EXPECT_EQ(R(a_, 2008), 0x1200u);  // the second call of the frame does nothing
}

TEST_F(ContactTest, WhenBothForceAHitTheFirstWins) {
  Attack(a_, 5, 0x8000);
  Attack(b_, 6, 0x8000);
  Settle();
  EXPECT_EQ(R(a_, 308), 0x400000u);
  EXPECT_EQ(R(b_, 308), 0x800000u);
  EXPECT_EQ(guest::Read16(b_ + 2022), 5u);
  EXPECT_EQ(R(a_, 2008), 0u);
  EXPECT_EQ(R(b_, 2008), 0x9200u);
  EXPECT_EQ(Calls(), (std::vector<std::string>{Toggle(a_), Toggle(b_)}));
}

TEST_F(ContactTest, AClearHitLandsAndATradeCancels) {
  Attack(a_, 5, 0x100000);
  Settle();
  EXPECT_EQ(R(a_, 308), 0x400000u | 0x100u);
  EXPECT_EQ(R(b_, 308), 0x800000u);
  EXPECT_EQ(guest::Read16(b_ + 2022), 5u);
  EXPECT_EQ(R(a_, 2008), 0u);
  EXPECT_EQ(Calls(), (std::vector<std::string>{Toggle(a_), Toggle(b_)}));

  // Both connect in one frame: neither is hit; only the attack that asks
  // for it reports a miss.
  Calls().clear();
  for (uint32_t x : {a_, b_}) guest::Write32(x + 0, 0), guest::Write32(x + 308, 0);
  Attack(a_, 5, 0x4000);
  Attack(b_, 6);
  Settle();
  EXPECT_EQ(R(a_, 308), 0x600000u);
  EXPECT_EQ(R(b_, 308), 0u);
  EXPECT_EQ(R(a_, 2008), 0u);
  EXPECT_EQ(R(b_, 2008), 0u);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(ContactTest, AnAttackFacesWithinFifteenDegrees) {
  struct Case {
    int32_t angle;
    uint32_t result;
  } cases[] = {{2730, 1}, {-2730, 1}, {0, 1}, {2731, 0xFFFFFFFF}, {-2731, 0xFFFFFFFF}};
  for (const Case& c : cases) {
    Attack(a_, 5);
    guest::Write32(a_ + 412, static_cast<uint32_t>(c.angle));
    EXPECT_EQ(CallCdecl(sub_0006CD30, {a_, b_}), c.result) << c.angle;
  }
  // Out of reach: a miss; no attack: nothing to judge.
  guest::Write32(a_ + 412, 0);
  guest::WriteF32(a_ + 2016, 1.5f);
  EXPECT_EQ(CallCdecl(sub_0006CD30, {a_, b_}), 0xFFFFFFFFu);
  guest::Write32(a_ + 2008, 0);
  EXPECT_EQ(CallCdecl(sub_0006CD30, {a_, b_}), 0u);
}

// The defender's reach bonus comes from its routine, by the defender's
// form flags: 1.0 more reach lets the short attack connect again.
TEST_F(ContactTest, TheDefendersReachBonusComesFromItsRoutine) {
  Attack(a_, 5);
  guest::WriteF32(a_ + 2016, 1.5f);
  g_reach_calls = 0;
  EXPECT_EQ(CallCdecl(sub_0006CD30, {a_, b_}), 0xFFFFFFFFu);
  guest::Write32(b_ + 2072, 0x2000000);
  EXPECT_EQ(CallCdecl(sub_0006CD30, {a_, b_}), 1u);
  EXPECT_EQ(g_reach_calls, 2);
}

TEST_F(ContactTest, AFullGaugeWipesEveryAttackButAForcedOne) {
  const uint32_t match = a_ + 0x8000, status = a_ + 0x8100;
  guest::Write32(0x9C1F44, match);
  guest::Write32(match + 44, status);
  guest::Write32(status, 0x20);
  Attack(a_, 5);
  Attack(b_, 6, 0x8000);
  Settle();
  EXPECT_EQ(R(a_, 2008), 0u);
  EXPECT_EQ(static_cast<int16_t>(guest::Read16(a_ + 2012)), -1);
  EXPECT_EQ(R(b_, 308), 0x400000u);
  EXPECT_EQ(R(a_, 308), 0x800000u);

  // Once the burst is done (0x10 without 0x20000) attacks are judged again.
  struct Case {
    uint32_t flags, full;
  } cases[] = {{0x20, 1}, {0x30, 0}, {0x20030, 1}, {0x10, 0}};
  for (const Case& c : cases) {
    guest::Write32(status, c.flags);
    EXPECT_EQ(CallCdecl(sub_0006A100, {0}), c.full) << std::hex << c.flags;
  }
}

TEST_F(ContactTest, HoldsAndTheirEscapes) {
  guest::Write32(a_ + 288, 0x40000000);  // A holds B
  guest::Write32(b_ + 288, 0x100000);
  const auto reset = [&] {
    for (uint32_t x : {a_, b_}) guest::Write32(x + 0, 0), guest::Write32(x + 308, 0);
  };
  // Unequal ground heights break it at once.
  guest::WriteF32(b_ + 340, 0.25f);
  guest::Write32(b_ + 684, 3);
  Settle();
  EXPECT_EQ(R(a_, 308), 0x4000000u);
  EXPECT_EQ(R(b_, 308), 0x4000000u);
  EXPECT_EQ(R(b_, 684), 0u);

  // On level ground, pending escapes with every input allowed break it.
  reset();
  guest::WriteF32(b_ + 340, 0.0f);
  guest::Write32(b_ + 688, 2);
  guest::Write32(b_ + 304, 0x40000F);
  Settle();
  EXPECT_EQ(R(b_, 308), 0x4000000u);
  EXPECT_EQ(R(b_, 688), 0u);

  // A needed button not held: the input is used up, the hold stays.
  reset();
  guest::Write32(b_ + 688, 2);
  guest::Write32(b_ + 304, 0x400002);
  guest::Write16(b_ + 880, 0x10);
  guest::Write16(b_ + 878, 0x1);
  Settle();
  EXPECT_EQ(R(b_, 308), 0u);
  EXPECT_EQ(R(b_, 688), 0u);
  // With it held, it breaks.
  reset();
  guest::Write32(b_ + 688, 1);
  guest::Write16(b_ + 878, 0x2);
  Settle();
  EXPECT_EQ(R(b_, 308), 0x4000000u);

  // No escape pending: nothing happens, whatever is pressed.
  reset();
  guest::Write32(b_ + 688, 0);
  Settle();
  EXPECT_EQ(R(b_, 308), 0u);
}

}  // namespace
