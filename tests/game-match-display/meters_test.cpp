// Health bars, gauge meters and combo counters on a record filled as the
// script fills it.
#include <gmock/gmock.h>

#include "game/actors/actor_record.h"
#include "game/match_setup/setup_block.h"
#include "tests/game-match-display/match_fixture.h"

namespace match_test {
namespace {

using namespace game::actors;
using testing::ElementsAre;
using testing::Pair;

// Runs the bars, gauges and counters one at a time on a record that belongs to no task, so a test
// sees the effect of a single routine.
class Meters : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    WriteMeterConstants();
    Precision(false);
    record_ = Record();
    FillElements(record_);
    // Three of three gives both sides full bars; tests lower single words from there.
    for (uint32_t actor : {a_, b_}) {
      SetWord(actor + kActorDamageLimit, 3);
      SetWord(actor + kActorDamage, 3);
      SetWord(actor + kActorPermanentDamage, 3);
    }
  }
  // Follows a slot of the record to the element it points to, so the offset must be that of a slot
  // already filled.
  uint32_t E(uint32_t offset) const { return Word(record_ + offset); }
  static int32_t Width(uint32_t element) { return Int(element + field::kWidth); }
  // Positions keep 16 fraction bits, so the shift yields whole pixels.
  static int32_t X(uint32_t element) { return Int(element + field::kX) >> 16; }
  static uint32_t Track(uint32_t element) { return Word(element + field::kTrackCursor); }

  // The bar routine expects the record in ebp instead of on the stack. The register is put back
  // afterwards so that later guest calls find their own value. The other two routines take the
  // record in esi.
  void Bars() {
    const uint32_t saved = ctx().ebp;
    ctx().ebp = record_;
    CallCdecl(sub_00047F50);
    ctx().ebp = saved;
  }
  void Gauges() { CallCdecl(sub_00048330, {}, {.esi = record_}); }
  void RunCounters() { CallCdecl(sub_000489B0, {}, {.esi = record_}); }

  uint32_t record_ = 0;
};

// ---- health bars

TEST_F(Meters, BarWidthsFollowThePrecisionInForce) {
  struct Case {
    bool single;
    int32_t a_width, b_width;
  };
  // The same third comes out as 90 or 89 depending on the floating-point control word, so the
  // result cannot be checked with host arithmetic that ignores it.
  for (const Case& c : {Case{true, 90, -90}, Case{false, 89, -89}}) {
    Precision(c.single);
    SetWord(a_ + kActorDamage, 1);
    SetWord(b_ + kActorDamage, 1);
    // The current bar is resized only when health differs from the cached value, so zeroing the
    // cache makes both rounds compute afresh.
    SetWord(record_ + kCachedHealth, 0);
    SetWord(record_ + kBarsB + kCachedHealth, 0);
    Bars();
    const uint32_t a = E(kCurrentBar), b = E(kBarsB + kCurrentBar);
    EXPECT_EQ(Width(a), c.a_width);
    // The edges next to the middle stay fixed at 263 and 377. A's bar starts at 263 - 90 = 173;
    // B's width is negative, so it starts at 377 + 90 = 467 and reaches back.
    EXPECT_EQ(X(a), 263 - c.a_width);
    EXPECT_EQ(Width(b), c.b_width);
    EXPECT_EQ(X(b), 377 - c.b_width);
    EXPECT_EQ(guest::ReadF32(a + 148), 1.0f);
    EXPECT_EQ(guest::ReadF32(a + 172), 1.0f);
  }
}

TEST_F(Meters, AnAbsentCombatantHidesAllThreeBarsEveryFrame) {
  // All bits set, or -1, marks a combatant who is not there.
  SetWord(a_ + kActorDamage, 0xFFFFFFFF);
  for (int frame = 0; frame < 2; ++frame) {
    for (uint32_t f : {kCurrentBar, kCatchUpBar, kTrailingBar}) {
      // Dirtied again in each round, because hiding the bars only when health changes would pass
      // the first round and fail the second.
      SetWord(E(f) + field::kWidth, 55);
      SetWord(E(f) + field::kChannels, 0x62);
    }
    Bars();
    for (uint32_t f : {kCurrentBar, kCatchUpBar, kTrailingBar}) {
      EXPECT_EQ(Width(E(f)), 0);
      EXPECT_EQ(Word(E(f) + field::kChannels), 0u);
    }
  }
  EXPECT_NE(Width(E(kBarsB + kCurrentBar)), 0);
}

TEST_F(Meters, UnchangedHealthLeavesTheCurrentBarTheTrailingBarIsSizedEveryFrame) {
  Bars();
  SetWord(E(kCurrentBar) + field::kWidth, 1234);
  SetWord(E(kTrailingBar) + field::kWidth, 1234);
  SetWord(a_ + kActorPermanentDamage, 1);
  // Health is still 3 and matches the cache, so the marker width 1234 stays. The trailing bar
  // follows the permanent damage word instead, and one of three makes it 89.
  Bars();
  EXPECT_EQ(Width(E(kCurrentBar)), 1234);
  EXPECT_EQ(Width(E(kTrailingBar)), 89);
}

TEST_F(Meters, CatchUpWaitsForTheOpponentsComboThenShrinksOrJumps) {
  const uint32_t catch_up = E(kCatchUpBar), catch_up_b = E(kBarsB + kCatchUpBar);
  SetWord(catch_up + field::kWidth, 99);
  SetWord(catch_up_b + field::kWidth, static_cast<uint32_t>(-99));
  SetWord(a_ + kActorDamage, 1);
  SetWord(b_ + kActorDamage, 1);
  // The hits are stored with the attacker, so B's chain words decide whether A's catch-up bar may
  // move.
  Hits(b_, 1, 1);  // B's combo on A holds A's catch-up bar
  Hits(a_, 0, 0);
  Bars();
  EXPECT_EQ(Width(catch_up), 99);
  EXPECT_EQ(Word(catch_up + field::kChannels), 0u);
  // B's bar moves: A has no combo.
  EXPECT_EQ(Int(catch_up_b + field::kTargetWidth), -89);
  // The widths are negative on B's side: -89 - -99 is 10, halved to 5 frames.
  EXPECT_EQ(Int(catch_up_b + field::kMoveFrames), (-89 - -99) >> 1);

  Hits(b_, 0, 0);
  SetWord(catch_up + field::kWidth, 100);
  Bars();
  // The bar is given a target and a number of frames; its own width is still 100 after the call,
  // as checked below.
  EXPECT_EQ(Int(catch_up + field::kTargetWidth), 89);
  for (uint32_t f : {field::kMoveFrames, field::kSizeFrames, field::kCoordFrames})
    EXPECT_EQ(Int(catch_up + f), 5);  // (100 - 89) / 2
  EXPECT_EQ(Int(catch_up + field::kTargetX), (263 - 89) << 16);
  EXPECT_EQ(Word(catch_up + field::kTargetY), 0x460000u);
  EXPECT_EQ(Word(catch_up + field::kTargetHeight), 16u);
  EXPECT_EQ(Word(catch_up + field::kChannels), 0x62u);
  EXPECT_EQ(guest::ReadF32(catch_up + 204), 1.0f);
  EXPECT_EQ(guest::ReadF32(catch_up + 188), 1.0f);
  EXPECT_EQ(guest::ReadF32(catch_up + 184), 0.0f);
  EXPECT_EQ(Width(catch_up), 100);

  // A growing bar gives a negative count, shifted arithmetically.
  SetWord(catch_up + field::kWidth, 80);
  Bars();
  // 80 - 89 is -9, and the arithmetic shift gives -5 where a division would give -4.
  EXPECT_EQ(Int(catch_up + field::kMoveFrames), (80 - 89) >> 1);

  // With selecting word 1 the catch-up bar takes its final width and place at once instead of
  // being given a movement.
  Select(1);
  Bars();
  EXPECT_EQ(Width(catch_up), 89);
  EXPECT_EQ(X(catch_up), 263 - 89);
}

// ---- gauges

TEST_F(Meters, GaugeLevelsAtTheirBoundaries) {
  const uint32_t bar = E(gauge::kBar), bar_b = E(gauge::kSideB + gauge::kBar);
  // 7680 is the last amount that counts as level 0, and it fills the bar exactly without setting a
  // look flag.
  SetWord(a_ + kActorGauge, 7680);
  SetWord(b_ + kActorGauge, 7680);
  Gauges();
  EXPECT_EQ(Width(bar), 120);
  EXPECT_EQ(X(bar), 23);
  EXPECT_EQ(Width(bar_b), -120);
  EXPECT_EQ(X(bar_b), 617);
  EXPECT_EQ(Word(record_ + kFlags), 0u);

  // One unit more starts level 1 afresh: 1 / 8192 of 128 is below one pixel, so the width is cut
  // to 0.
  SetWord(a_ + kActorGauge, 7681);
  Gauges();
  EXPECT_EQ(Width(bar), 0);  // one unit of level 1
  EXPECT_EQ(guest::ReadF32(bar + 148), 1.0f - 1.0f / 8192);
  EXPECT_EQ(Word(record_ + kFlags), look::kLevel1);
  EXPECT_EQ(Track(E(gauge::kFirst)), kTrackBase + gauge::kFirstLevel1);
  EXPECT_EQ(Track(E(gauge::kSecond)), kTrackBase + gauge::kSecondLevel1);
  EXPECT_EQ(Track(bar), kTrackBase + gauge::kBarLevel1);

  SetWord(E(gauge::kFirst) + field::kFlags, 0x10000);
  // Level 1 would hold 7679 units here, which is 119.98 wide and would be cut to 119. The 120
  // expected below shows that a full gauge gets its width as a case of its own.
  SetWord(a_ + kActorGauge, 15359);
  SetWord(b_ + kActorGauge, 15359);
  Gauges();
  // A passed through level 1 and keeps that flag beside the full one. B went from level 0 straight
  // to full and has the full flag alone.
  EXPECT_EQ(Word(record_ + kFlags), look::kLevel1 | look::kFull | (look::kFull << look::kShiftB));
  EXPECT_EQ(Width(bar), 120);
  EXPECT_EQ(X(bar), 23);
  EXPECT_EQ(Width(bar_b), -120);
  EXPECT_EQ(X(bar_b), 617);
  EXPECT_EQ(guest::ReadF32(bar + 172), 0.0f);
  EXPECT_EQ(Track(bar), kTrackBase + gauge::kBarFull);
  EXPECT_EQ(Word(E(gauge::kFirst) + field::kFlags), 0u);

  // Spent back to level 1: level-1 look only.
  SetWord(a_ + kActorGauge, 8000);
  Gauges();
  // The mask keeps A's flags and leaves out B's, which are shifted up and still say full.
  EXPECT_EQ(Word(record_ + kFlags) & 0x3F, look::kLevel1);
  EXPECT_EQ(Track(bar), kTrackBase + gauge::kBarLevel1);
}

TEST_F(Meters, SelectingWordFiveKeepsTheFirstIndicatorHidden) {
  Select(5);
  SetWord(E(gauge::kFirst) + field::kFlags, 0x10000);
  // 9000 is above 7680 and changes the look to level 1, yet the flag bit of the first indicator is
  // left as it was.
  SetWord(a_ + kActorGauge, 9000);
  Gauges();
  EXPECT_EQ(Word(E(gauge::kFirst) + field::kFlags), 0x10000u);
}

TEST_F(Meters, BackFromASpendingStateTheBarRestartsAtLevelZero) {
  for (uint32_t state : {33u, 49u}) {
    // Clears the flags left by the round before, so the second state is also entered from a plain
    // gauge.
    SetWord(record_ + kFlags, 0);
    SetWord(a_ + kActorGauge, 15359);
    SetWord(a_ + kActorState, state);
    Gauges();
    const uint32_t bar = E(gauge::kBar);
    EXPECT_EQ(Word(record_ + kFlags), state == 33 ? look::kState33 : look::kState49);
    EXPECT_EQ(Track(E(gauge::kFirst)), kTrackBase + gauge::kFirstSpecial);
    EXPECT_EQ(Track(bar), kTrackBase + (state == 33 ? gauge::kBarState33 : gauge::kBarState49));
    EXPECT_EQ(Width(bar), 119);  // 15359 / 16384 of 128

    // Leaving the state takes two calls: the first drops the flags and starts the level 0 track,
    // and the second sees 15359 and sets the full look.
    SetWord(a_ + kActorState, 0);
    Gauges();
    EXPECT_EQ(Word(record_ + kFlags), 0u);
    EXPECT_EQ(Track(bar), kTrackBase + gauge::kBarLevel0);
    Gauges();
    EXPECT_EQ(Word(record_ + kFlags), look::kFull);
  }
}

TEST_F(Meters, TheSkipFlagFreezesThatSide) {
  // Set for B alone. A gets the same amount and does reach 120, which shows that the routine ran
  // and passed over one side.
  SetWord(record_ + kFlags, look::kSkip << look::kShiftB);
  SetWord(b_ + kActorGauge, 15359);
  SetWord(a_ + kActorGauge, 15359);
  Gauges();
  EXPECT_EQ(Width(E(gauge::kSideB + gauge::kBar)), 0);
  EXPECT_EQ(Track(E(gauge::kSideB + gauge::kBar)), 0u);
  EXPECT_EQ(Width(E(gauge::kBar)), 120);
}

// ---- combo counters

class Counters : public Meters {
 protected:
  // Gives the address of a word in A's counter block, whereas E follows such a word to an element.
  uint32_t Block(uint32_t f) const { return record_ + kComboA + f; }
  uint32_t Glyph(uint32_t element) const { return guest::Read8(E(kComboA + element) + 233); }
  // The status bit belongs to the defender, so A's combo is held by a bit on B.
  void Hold(bool held) { SetWord(b_ + kActorStatus, held ? 0x20000000 : 0); }
  void Damage(uint32_t d) { SetWord(b_ + kActorPendingHit, d); }
};

// One hit is not shown as a combo, but its damage already counts: 10 from the first call and 15
// from the second make 25.
TEST_F(Counters, TwoHitsShowTheDigitAndRestartTheLabel) {
  Hold(true);
  Hits(a_, 1);
  Damage(10);
  RunCounters();
  EXPECT_EQ(Word(record_ + kFlags) & kComboShownA, 0u);
  EXPECT_EQ(Word(Block(combo::kComboDamage)), 10u);
  Hits(a_, 1, 1);
  Damage(15);
  SetWord(E(kComboA + combo::kLabel) + field::kFlags, 0x10000);
  RunCounters();
  EXPECT_EQ(Glyph(combo::kUnits), 2u);
  EXPECT_EQ(Track(E(kComboA + combo::kLabel)), kTrackBase + kComboA + combo::kLabelTrack);
  EXPECT_EQ(Track(E(kComboA + combo::kUnits)), kTrackBase + kComboA + combo::kUnitsTrack);
  EXPECT_EQ(Word(record_ + kFlags) & kComboShownA, kComboShownA);
  EXPECT_EQ(Word(Block(combo::kComboDamage)), 25u);
  EXPECT_EQ(Word(Block(combo::kBestComboDamage)), 25u);
  EXPECT_EQ(Word(Block(combo::kTotalDamage)), 25u);
  EXPECT_EQ(Word(Block(combo::kLastDamage)), 15u);
}

TEST_F(Counters, AJumpFromZeroToThreeRestartsTheLabelToo) {
  Hold(true);
  Hits(a_, 3);
  RunCounters();
  EXPECT_EQ(Track(E(kComboA + combo::kLabel)), kTrackBase + kComboA + combo::kLabelTrack);
  // Zeroing the cursor makes a restart visible; it stays 0 when the count goes from 3 to 4.
  SetWord(E(kComboA + combo::kLabel) + field::kTrackCursor, 0);
  Hits(a_, 4);
  RunCounters();
  EXPECT_EQ(Track(E(kComboA + combo::kLabel)), 0u);  // one more hit: no restart
  EXPECT_EQ(Glyph(combo::kUnits), 4u);
}

TEST_F(Counters, CountsAbove99Show99TheBestKeepsTheTrueCount) {
  Hold(true);
  // The two chain words add up to 150. The digits stop at 99, while the stored best is not
  // limited.
  Hits(a_, 100, 50);
  RunCounters();
  EXPECT_EQ(Glyph(combo::kUnits), 9u);
  EXPECT_EQ(Glyph(combo::kTens), 9u);
  EXPECT_EQ(Word(Block(combo::kShownTens)), 9u);
  EXPECT_EQ(Word(Block(combo::kBestHits)), 150u);
}

TEST_F(Counters, TheCounterHidesInTheFirstFrameWithoutHits) {
  Hold(true);
  Hits(a_, 12);
  RunCounters();
  // The hits and the hold end together, and this one call starts the hide track on the label and
  // both digits.
  Hits(a_, 0);
  Hold(false);
  RunCounters();
  for (uint32_t f : {combo::kUnits, combo::kTens, combo::kLabel})
    EXPECT_EQ(Track(E(kComboA + f)), kTrackBase + kComboA + combo::kHideTrack);
  EXPECT_EQ(Word(Block(combo::kShownTens)), 0u);
  EXPECT_EQ(Word(record_ + kFlags) & kComboShownA, 0u);
}

TEST_F(Counters, DamageOutsideACombo) {
  Damage(30);
  RunCounters();
  // The pending hit is still set, so the same 30 is counted a second time and the total is 60.
  // Without hits in the chain no combo damage builds up.
  RunCounters();
  EXPECT_EQ(Word(Block(combo::kLastDamage)), 30u);
  EXPECT_EQ(Word(Block(combo::kTotalDamage)), 60u);
  EXPECT_EQ(Word(Block(combo::kComboDamage)), 0u);
}

TEST_F(Counters, ModeFourDrainsALeftAloneDefenderUnlessTheAttackerKeepsTheTimer) {
  guest::Write32(match_setup::kMode, 4);
  Damage(5);  // a hit sets both timers
  SetWord(a_ + kActorPendingHit, 5);
  RunCounters();
  Damage(0);
  SetWord(a_ + kActorPendingHit, 0);
  // Both timers were set by the hit, and this flag on B stops A's from running down, so a request
  // naming A would be wrong.
  SetWord(b_ + kActorMoveFlags, 0x40000000);  // B keeps A's timer full
  int first_drain = -1;
  for (int quiet = 1; quiet <= 62; ++quiet) {
    // Emptied before each call, so the loop can tell in which frame the first request was made.
    g_drains.clear();
    RunCounters();
    if (first_drain < 0 && !g_drains.empty()) first_drain = quiet;
    for (const auto& [actor, amount] : g_drains) {
      EXPECT_EQ(actor, b_);
      EXPECT_EQ(amount, 200u);
    }
  }
  EXPECT_EQ(first_drain, 59);  // 60 frames after the hit, counting the hit's frame
  g_drains.clear();
  RunCounters();
  // Once the timer has run out, the next frame asks for exactly one more drain of 200, again from
  // B.
  EXPECT_THAT(g_drains, ElementsAre(Pair(b_, 200u)));
}

}  // namespace
}  // namespace match_test
