// Damage meter and gauge: knock-out, protection, pending hits, the gauge's
// half and full events, spending, phase 3 drain, the exchange and the feed.
#include "game/actors/meters.h"
#include "game/tasks/broadcast.h"
#include "tests/game-actors/actor_fixture.h"

// The gauge change stands in for itself here, counting its calls: the
// update spends a pending gauge through it.
int g_gauge_change_calls = 0;
// Direct calls from the tests pass through here too, so a test has to zero the counter before it
// counts. The real routine still runs, which keeps the gauge values genuine.
extern "C" void sub_0004EDE0(X86Context& ctx, uint8_t* base) {
  ++g_gauge_change_calls;
  __imp__sub_0004EDE0(ctx, base);
}

namespace actors_test {
namespace {

using testing::ElementsAre;

// Each test sets fields on actor a_, usually runs one update, and reads the meters back. Hits and
// gauge changes wait in pending fields until the update applies and clears them. The gauge runs
// from 0 to 15359 with its half mark at 7680, and negative values mean it is out of use.
class Meters : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    WriteFloats(0x140BF8, {0.5f});  // per-chain factor
    WriteFloats(0x140BDC, {2.0f});  // high-damage factor
    Set(a_ + kActorFlags, 1);
    // With a limit of 100, damage values read directly as percentages.
    Set(a_ + kActorDamageLimit, 100);
    Set(a_ + kActorState, 0x10);  // phase 1: no passive gain
    // The part lookup answers with this value, which the event test finds again at 0x9C03A4.
    Answers()["part"] = 0x5555;
  }
  // Returns 1 on the update that knocks the actor out, otherwise 0.
  uint32_t Update() { return CallCdecl(sub_0004F220, {a_}); }
  int32_t Gauge() const { return I32(a_ + kActorGauge); }
};

TEST_F(Meters, KnockOutOnlyPastTheLimit) {
  Set(a_ + kActorStatus, 0x20000000);  // keeps the last hit
  Set(a_ + kActorDamage, 90);
  Set(a_ + kActorPendingHit, 10);
  EXPECT_EQ(Update(), 0u);
  // Damage equal to the limit is survived. One more point makes 101 and knocks the actor out.
  EXPECT_EQ(I32(a_ + kActorDamage), 100);
  EXPECT_EQ(I32(a_ + kActorFlags), 1);
  Set(a_ + kActorPendingHit, 1);
  EXPECT_EQ(Update(), 1u);
  // Bit 4 is the knock-out mark, added to the bit that was already set.
  EXPECT_EQ(I32(a_ + kActorFlags), 0x11);
  EXPECT_EQ(guest::Read32(a_ + kActorStatus), 0x20200000u);
  for (const uint32_t f :
       {kActorDamage, kActorPermanentDamage, kActorShownDamage, kActorDownTimer}) {
    // After a knock-out -1 stands for no value in all four fields.
    EXPECT_EQ(I32(a_ + f), -1) << f;
  }
  EXPECT_EQ(CallsOf("vibrate").back(), "vibrate 0 0 120");
  // Knocked out: the next update only drops the pending hit.
  Set(a_ + kActorPendingHit, 5);
  Calls().clear();
  EXPECT_EQ(Update(), 0u);
  EXPECT_EQ(I32(a_ + kActorPendingHit), 0);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(Meters, ProtectionHoldsOrResetsAtTheLimit) {
  // Protection bit 1 prevents the knock-out: 150 is held at the limit of 100.
  guest::Write8(a_ + kActorProtection, 0x2);
  Set(a_ + kActorDamage, 150);
  EXPECT_EQ(Update(), 0u);
  EXPECT_EQ(I32(a_ + kActorDamage), 100);
  EXPECT_EQ(I32(a_ + kActorShownDamage), 100);
  // With status bit 28 as well, the 100 left by the first update is enough to reset all three
  // meters to 0.
  Set(a_ + kActorStatus, 0x10000000);
  EXPECT_EQ(Update(), 0u);
  EXPECT_EQ(I32(a_ + kActorDamage), 0);
  EXPECT_EQ(I32(a_ + kActorPermanentDamage), 0);
  EXPECT_EQ(I32(a_ + kActorShownDamage), 0);
}

TEST_F(Meters, PendingHits) {
  Set(a_ + kActorStatus, 0x20000000);
  Set(a_ + kActorDamage, 90);
  // A negative pending hit counts by its size but cannot knock out. The permanent part is 60
  // percent of the hit: 12 of 20 here, 30 of 50 below.
  Set(a_ + kActorPendingHit, -20);
  Update();
  EXPECT_EQ(I32(a_ + kActorDamage), 100);  // 110 held at the limit
  EXPECT_EQ(I32(a_ + kActorPermanentDamage), 12);
  EXPECT_EQ(I32(a_ + kActorLastHit), 20);
  EXPECT_EQ(I32(a_ + kActorPendingHit), 0);
  EXPECT_EQ(I32(a_ + kActorShownDamage), 0);  // follows the permanent damage next frame
  Set(a_ + kActorDamage, 0);
  Set(a_ + kActorPermanentDamage, 0);
  Set(a_ + kActorPendingHit, 50);
  Update();
  EXPECT_EQ(I32(a_ + kActorDamage), 50);
  EXPECT_EQ(I32(a_ + kActorPermanentDamage), 30);
  // In both cases the last number is the hit less 15.
  EXPECT_THAT(CallsOf("vibrate"), ElementsAre("vibrate 0 0 5", "vibrate 0 0 35"));
  // Against a knocked-out opponent only the shown damage moves.
  Set(b_ + kActorFlags, 0x10);
  Set(a_ + kActorPendingHit, 7);
  Update();
  EXPECT_EQ(I32(a_ + kActorDamage), 50);
  // The shown damage takes one step from 0 towards the permanent 30, then the pending 7 is added.
  EXPECT_EQ(I32(a_ + kActorShownDamage), 1 + 7);
}

TEST_F(Meters, LastHitClearedOutsideAHitMove) {
  // Status bit 29 is clear here, so the hit still adds its damage but is not kept as the last hit.
  Set(a_ + kActorPendingHit, 5);
  Update();
  EXPECT_EQ(I32(a_ + kActorDamage), 5);
  EXPECT_EQ(I32(a_ + kActorLastHit), 0);
}

TEST_F(Meters, RecoveryDrain) {
  Set(a_ + kActorDamage, 50);
  Set(a_ + kActorPermanentDamage, 48);
  // The rate is in 256ths of a point. 100 + 200 = 300 takes one whole point off and leaves a
  // fraction of 44.
  Set(a_ + kActorDrainRate, 200);
  Set(a_ + kActorDrainFraction, 100);
  Update();
  EXPECT_EQ(I32(a_ + kActorDamage), 49);
  EXPECT_EQ(I32(a_ + kActorDrainFraction), 44);
  // 44 + 1000 would take off four points and reach 45, but the permanent damage of 48 is the
  // floor.
  Set(a_ + kActorDrainRate, 1000);
  Update();
  EXPECT_EQ(I32(a_ + kActorDamage), 48);  // never below the permanent part
}

TEST_F(Meters, HalfThenFullEvent) {
  Set(a_ + kActorGauge, 7679);  // phase 1: no passive gain
  // Starts one below the half mark and ends exactly at full, so a single update crosses both marks
  // and sends two sets of calls.
  Set(a_ + kActorPendingGauge, 15359 - 7679);
  Update();
  EXPECT_EQ(Gauge(), 15359);
  EXPECT_EQ(I32(a_ + kActorPendingGauge), 0);
  EXPECT_THAT(Calls(), ElementsAre("sound 768 300 32512 0", "part 0 0 5", "event 0 15 2048 1",
                                   "sound 768 300 32512 0", "part 0 0 5", "event 0 15 2048 1"));
  // These words hold what the last event wrote, so they describe the full event.
  EXPECT_EQ(guest::Read32(tasks::broadcast::kParameter), 1u);
  EXPECT_EQ(guest::Read32(0x9C03A0), a_);
  EXPECT_EQ(guest::Read32(0x9C03A4), 0x5555u);
}

TEST_F(Meters, OnlyTheFullEventNearTheTop) {
  // Already past half, so only the full mark is left to cross. The sum 15450 is cut to 15359.
  Set(a_ + kActorGauge, 15350);
  CallCdecl(sub_0004F050, {a_, 100});
  EXPECT_EQ(Gauge(), 15359);
  EXPECT_EQ(CallsOf("event").size(), 1u);
  EXPECT_EQ(guest::Read32(tasks::broadcast::kParameter), 1u);
}

TEST_F(Meters, GainScaling) {
  struct Case {
    int16_t chain, chain2;
    int32_t damage, limit, amount, expected;
  } cases[] = {
      {1, 0, 0, 100, 100, 100},   // one hit of a chain: unscaled
      {2, 1, 0, 100, 100, 200},   // n 3: (2 x 0.5 + 1) x 100
      {20, 0, 0, 100, 100, 600},  // n capped at m 10
      {0, 0, 81, 100, 100, 200},  // above 80 % damage: x 2
      {0, 0, 80, 100, 100, 100},  //
      {0, 0, 50, 0, 100, 100},    // a limit of 0: ratio 0
  };
  // n is the sum of both chain counters and the factor is (n - 1) x 0.5 + 1, with n - 1 capped at
  // 10. A chain of 20 therefore gives 10 x 0.5 + 1 = 6. With n = 0 the amount stays unscaled.
  for (const Case& c : cases) {
    Set(a_ + kActorGauge, 0);
    guest::Write16(a_ + kActorChain, static_cast<uint16_t>(c.chain));
    guest::Write16(a_ + kActorChain2, static_cast<uint16_t>(c.chain2));
    Set(a_ + kActorDamage, c.damage);
    Set(a_ + kActorDamageLimit, c.limit);
    CallCdecl(sub_0004F050, {a_, static_cast<uint32_t>(c.amount)});
    EXPECT_EQ(Gauge(), c.expected) << c.chain << ' ' << c.damage;
  }
  // Phase 3 adds unscaled, without events.
  Set(a_ + kActorState, 0x30);
  Set(a_ + kActorGauge, 7000);
  // This passes both marks, while the cases above all stayed below half, so the event list has to
  // be empty.
  CallCdecl(sub_0004F050, {a_, 20000});
  EXPECT_EQ(Gauge(), 15359);
  EXPECT_TRUE(CallsOf("event").empty());
}

TEST_F(Meters, SpendingBelowZeroExhaustsUntilPhaseZero) {
  Set(a_ + kActorGauge, 100);
  // Spending more than the gauge holds leaves -1, the exhausted state, which refuses later gains.
  CallCdecl(sub_0004EDE0, {a_, static_cast<uint32_t>(-101)});
  EXPECT_EQ(Gauge(), -1);
  CallCdecl(sub_0004EDE0, {a_, 500});  // exhausted: no change
  EXPECT_EQ(Gauge(), -1);
  // Move flag bit 15 blocks the recovery even in phase 0. Once it is clear, one update brings the
  // gauge back to 0 and only the next one adds the passive gain.
  Set(a_ + kActorMoveFlags, 0x8000);
  Set(a_ + kActorState, 0);
  Update();
  EXPECT_EQ(Gauge(), -1);
  Set(a_ + kActorMoveFlags, 0);
  Update();
  EXPECT_EQ(Gauge(), 0);
  Update();  // passive gain
  EXPECT_EQ(Gauge(), 1);
}

// Outside phase 0 a negative pending gauge is spent through the gauge
// change's entry, with the routine's own result.
TEST_F(Meters, PendingSpendingGoesThroughTheGaugeChange) {
  Set(a_ + kActorGauge, 100);
  Set(a_ + kActorPendingGauge, static_cast<uint32_t>(-30));
  g_gauge_change_calls = 0;
  Update();
  EXPECT_EQ(g_gauge_change_calls, 1);
  EXPECT_EQ(Gauge(), 70);
  EXPECT_EQ(I32(a_ + kActorPendingGauge), 0);
}

TEST_F(Meters, PhaseThreeDrain) {
  Set(a_ + kActorState, 0x30);
  Set(a_ + kActorGauge, 10);
  Update();
  // -2 differs from the exhausted -1: a phase 0 update does not bring it back, and a pending gain
  // is not added.
  EXPECT_EQ(Gauge(), -2);
  Set(a_ + kActorPendingGauge, 500);
  Set(a_ + kActorState, 0);
  Update();  // off until the next reset
  EXPECT_EQ(Gauge(), -2);
  Set(a_ + kActorState, 0x30);
  Set(a_ + kActorGauge, 10);
  // This move flag suspends the drain, so the same 10 survives the update.
  Set(a_ + kActorMoveFlags, 0x1000000);
  Update();
  EXPECT_EQ(Gauge(), 10);
}

TEST_F(Meters, ExchangeAndFeed) {
  Set(a_ + kActorGauge, 0);
  // The exchange fills the gauge at the price of 80 damage, 48 of it permanent. A second call adds
  // no further damage.
  CallCdecl(sub_0004EE80, {a_});
  EXPECT_EQ(I32(a_ + kActorDamage), 80);
  EXPECT_EQ(I32(a_ + kActorPermanentDamage), 48);
  EXPECT_EQ(Gauge(), 15359);
  CallCdecl(sub_0004EE80, {a_});
  EXPECT_EQ(I32(a_ + kActorDamage), 80);

  Set(a_ + kActorState, 0);
  Set(a_ + kActorControlFlags, 0x800);
  Set(a_ + kActorSpark, 1);
  CallCdecl(sub_0004EE30, {a_});
  // The feed adds to the pending gauge, not to the gauge itself. Each call gives 7 here, and
  // command 45 gives another 480.
  EXPECT_EQ(I32(a_ + kActorPendingGauge), 7);
  guest::Write16(a_ + kActorCommand, 45);
  CallCdecl(sub_0004EE30, {a_});
  EXPECT_EQ(I32(a_ + kActorPendingGauge), 7 + 7 + 480);
}

TEST_F(Meters, RecoveryStopsAtZero) {
  Set(a_ + kActorDamage, 30);
  Set(a_ + kActorPermanentDamage, 5);
  Set(a_ + kActorShownDamage, 20);
  // All three meters drop by 10, and each stops at 0 by itself: the permanent 5 does not go
  // negative.
  CallCdecl(sub_0004EF50, {a_, 10});
  EXPECT_EQ(I32(a_ + kActorDamage), 20);
  EXPECT_EQ(I32(a_ + kActorPermanentDamage), 0);
  EXPECT_EQ(I32(a_ + kActorShownDamage), 10);
}

TEST_F(Meters, ResetKinds) {
  // The reset picks its body through this guest table, so the test has to supply it. Kinds 1 and 3
  // share a body.
  WriteTable(0x4ED5C, {0x4EBF9, 0x4EC16, 0x4ECD0, 0x4EC16});
  Set(a_ + kActorStrength, 50);
  Set(a_ + kActorDamageLimit, 200);
  Set(a_ + kActorPendingHit, 9);
  guest::Write16(0x9C1984 + 46, 30);  // port 0 carried damage
  CallCdecl(sub_0004ED70, {a_, 0});
  EXPECT_EQ(Gauge(), 7680);
  EXPECT_EQ(I32(a_ + kActorDamage), 30);
  // Carried damage is used once: the reset copies it to the actor and clears the stored value.
  EXPECT_EQ(guest::Read16(0x9C1984 + 46), 0);
  EXPECT_EQ(I32(a_ + kActorDamageLimit), 100);
  EXPECT_EQ(I32(a_ + kActorDrainRate), 10);
  EXPECT_EQ(I32(a_ + kActorPendingHit), 0);

  CallCdecl(sub_0004ED70, {a_, 2});
  EXPECT_EQ(I32(a_ + kActorDamage), 50);
  EXPECT_EQ(guest::Read32(a_ + kActorStatus), 0x200000u);

  Set(a_ + kActorGauge, -1);
  guest::Write32(0x9C18F0, 9);  // carried state and gauge
  guest::Write16(0x9C1984 + 48, 0x21);
  guest::Write16(0x9C1984 + 50, 4000);
  CallCdecl(sub_0004ED70, {a_, 1});
  EXPECT_EQ(I32(a_ + kActorState), 0x21);
  EXPECT_EQ(Gauge(), 4000);
  // The carried gauge is also used once, then set back to the half mark for the next reset.
  EXPECT_EQ(guest::Read16(0x9C1984 + 50), 7680);

  guest::Write32(0x9C1F6C, 1);
  guest::Write16(0x9BFB34, 0x1800);  // off, then held full: full wins
  CallCdecl(sub_0004ED70, {a_, 7});
  EXPECT_EQ(Gauge(), 15359);
  // Bit 11 alone switches the gauge off, with the same -2 that the phase 3 drain leaves.
  guest::Write16(0x9BFB34, 0x800);
  CallCdecl(sub_0004ED70, {a_, 7});
  EXPECT_EQ(Gauge(), -2);
}

TEST_F(Meters, TestsAndPrintout) {
  Set(a_ + kActorGauge, 7679);
  EXPECT_EQ(CallCdecl(sub_0004EDA0, {a_}), 0u);
  // This test accepts 7679 and rejects only the negative gauge below.
  EXPECT_EQ(CallCdecl(sub_0004EDC0, {a_}), 1u);
  Set(a_ + kActorGauge, -1);
  EXPECT_EQ(CallCdecl(sub_0004EDC0, {a_}), 0u);
  Set(a_ + kActorDamage, 3);
  CallCdecl(sub_0004EFD0, {a_});
  using testing::StartsWith;
  // The three lines print damage, limit and gauge in that order. Only the start of each is
  // compared, which leaves the remaining arguments unchecked.
  EXPECT_THAT(Calls(),
              ElementsAre(StartsWith("print 1321740 0 3 0 0 0"),
                          StartsWith("print 1321716 100 0 0 0"), StartsWith("print 1321704 -1 0")));
}

TEST_F(Meters, OptionScalesAndPhaseThreeRefund) {
  WriteFloats(0x142B2C, {1.5f});
  WriteFloats(0x142688, {0.5f});
  guest::Write32(0x9C1F6C, 1);
  guest::Write16(0x9BFB34, 0x80);
  Set(a_ + kActorPendingHit, 11);
  Update();
  EXPECT_EQ(I32(a_ + kActorDamage), 16);  // 11 x 1.5, truncated
  // Bit 7 selects the 1.5 scale and bit 6 the 0.5 scale. With both set, 11 becomes 8.
  guest::Write16(0x9BFB34, 0xC0);
  Set(a_ + kActorPendingHit, 11);
  Update();
  EXPECT_EQ(I32(a_ + kActorDamage), 16 + 8);  // then x 0.5
  guest::Write32(0x9C1F6C, 0);                // the option word counts only with the set-up word
  Set(a_ + kActorPendingHit, 11);
  Update();
  EXPECT_EQ(I32(a_ + kActorDamage), 16 + 8 + 11);

  guest::Write32(0x9C1F6C, 1);
  // Bit 13 turns the drain off, so 500 stays as it is.
  guest::Write16(0x9BFB34, 0x2000);  // phase 3 drains nothing
  Set(a_ + kActorState, 0x30);
  Set(a_ + kActorGauge, 500);
  Update();
  EXPECT_EQ(Gauge(), 500);
}

}  // namespace
}  // namespace actors_test
