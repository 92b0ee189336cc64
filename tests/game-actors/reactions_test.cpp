// The hit, guard and intercept reactions of the decision chain.
#include "game/match_setup/setup_block.h"
#include "tests/game-actors/decision_fixture.h"

namespace actors_test {
namespace {

// Each test writes flags and timers straight into the actor a_ and the opponent b_, runs one
// reaction routine and checks both the returned move and the fields the routine changed. Guest
// memory is not reset between the calls of a test, so later checks build on what earlier ones
// left.
class Reactions : public DecisionTest {
 protected:
  // Arms the hit again on each call, because the reaction clears bit 0x4000000. The whole status
  // word is overwritten, so status bits set beforehand do not survive.
  int32_t HitReaction(uint32_t hit) {
    ClearCandidates();
    Set(a_ + kActorStatus, 0x4000000);
    Set(a_ + kActorHitFlags, static_cast<int32_t>(hit));
    return Chain(sub_00039600, a_);
  }
  // The opponent attacks inside the intercept window and the actor holds
  // guard: the intercept test lets the intercept through.
  void OpenIntercept() {
    WriteFloats(0x141958, {10.0f});
    guest::Write16(match_setup::kOptionsAInterceptWindow, 20);
    Set(a_ + kActorMoveFlags, 0x400000);
    Set16(a_ + kActorRecentPress, 0x200);
    Set(b_ + kActorMoveFlags, static_cast<int32_t>(0x80000000));
    // The timer counts in 1/256 units, so this is 1. InterceptNeedsAStrikingOpponent raises it to
    // 20 * 256, which falls past the window while the option still holds 20.
    Set(b_ + kActorTimer624, 256);
    Set(b_ + kActorSpark, 12);
  }
};

TEST_F(Reactions, HitWithoutKindFollowsTheFacing) {
  EXPECT_EQ(HitReaction(0), -1);
  EXPECT_EQ(HitReaction(1), -1);
  EXPECT_EQ(HitReaction(2), 69);
  EXPECT_EQ(CandidateMove(), 69);
  // The next call also adds hit bit 0x20000, so 65 in place of 69 is shown for the two changes
  // together.
  guest::Write8(a_ + kActorLongHold, 0x80);  // a long-held button turns the back hit
  EXPECT_EQ(HitReaction(2 | 0x20000), 65);
  // The reaction cleared the pending hit and told the tasks.
  EXPECT_EQ(I32(a_ + kActorStatus) & 0x4000000, 0);
  EXPECT_THAT(CallsOf("broadcast"), testing::Not(testing::IsEmpty()));
}

// Bit 0x4000 is in each case and selects the last row. The middle bits are then added to show that
// they lose: 0x4000 | 0x3F00 | 0x6 still gives 131, just as 0x4000 | 0x2 does.
TEST_F(Reactions, LaterRowsOverrideEarlierOnes) {
  struct Case {
    uint32_t extra;
    int32_t move;
  } cases[] = {
      {0x0, 129},
      {0x2, 131},
      {0x80000, 84},
      {0x80002, 87},
      {0x3F00 | 0x4, 129},
      {0x3F00 | 0x6, 131},
      {0x80000 | 0x3F08, 84},
      {0x10000 | 0x1, 129},
      {0x80000 | 0x2A02, 87},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HitReaction(0x4000 | c.extra), c.move) << std::hex << c.extra;
  // Without the last row the middle rows decide.
  EXPECT_EQ(HitReaction(0x2000 | 0x8 | 0x1), 140);
  EXPECT_EQ(HitReaction(0x100 | 0x8), 88);
  EXPECT_EQ(HitReaction(0x100000), 107);
}

TEST_F(Reactions, GuardKeepsTheMoveUntilCountB) {
  guest::Write16(match_setup::kOptionsAGuardCountA, 2);  // count A
  guest::Write16(match_setup::kOptionsAGuardCountB, 5);  // count B
  Set(a_ + kActorMoveFlags, 0x400000);
  Set(a_ + kActorMove, 40);
  // Move time is in 1/256 units: 3 lies between count A (2) and count B (5) and gives -1, while 6
  // is past count B.
  Set(a_ + kActorMoveTime, 3 * 256);
  EXPECT_EQ(Chain(sub_00039B20, a_), -1);
  Set(a_ + kActorMoveTime, 6 * 256);
  Set(a_ + kActorMoveFlags, 0x400800);
  EXPECT_EQ(Chain(sub_00039B20, a_), -2);
  // Takes bit 0x800 away again, since with it the same move time gave -2.
  Set(a_ + kActorMoveFlags, 0x400000);
  SetDirection(8);
  EXPECT_EQ(Chain(sub_00039B20, a_), 11);
  EXPECT_EQ(I32(a_ + kActorMove), 40);
}

TEST_F(Reactions, GuardedHitPicksTheGuardMove) {
  Set(a_ + kActorStatus, 0x2000004);  // guarded, low
  Set(a_ + kActorMove, 40);
  EXPECT_EQ(Chain(sub_00039B20, a_), 55);
  // The routine returns 55 but writes 48 into the actor's move, so the two values must be checked
  // apart.
  EXPECT_EQ(I32(a_ + kActorMove), 48);
  EXPECT_EQ(I32(a_ + kActorStatus), 0);
}

TEST_F(Reactions, InterceptGaugeOnlyForANewIntercept) {
  OpenIntercept();
  Set(a_ + kActorMove, 20);
  EXPECT_EQ(static_cast<int32_t>(CallCdecl(sub_000392B0, {a_})), 36);
  EXPECT_EQ(I32(a_ + kActorPendingGauge), 360);
  EXPECT_EQ(I32(b_ + kActorAttackSlot), -1);
  // The actor is already in move 36, so the intercept is answered again but the gauge stays at 360
  // instead of reaching 720.
  Set(a_ + kActorMove, 36);
  EXPECT_EQ(static_cast<int32_t>(CallCdecl(sub_000392B0, {a_})), 36);
  EXPECT_EQ(I32(a_ + kActorPendingGauge), 360);
  Set(a_ + kActorState, 0x11);  // not in sub-state 0
  Set(a_ + kActorMove, 20);
  CallCdecl(sub_000392B0, {a_});
  EXPECT_EQ(I32(a_ + kActorPendingGauge), 360);
  EXPECT_EQ(guest::Read32(0x9C28F4), 3u);
}

TEST_F(Reactions, InterceptNeedsAStrikingOpponent) {
  OpenIntercept();
  Set(b_ + kActorSpark, 0);
  EXPECT_EQ(static_cast<int32_t>(CallCdecl(sub_000392B0, {a_})), -1);
  // Restores the spark so that the second refusal can come only from the timer.
  Set(b_ + kActorSpark, 12);
  Set(b_ + kActorTimer624, 20 * 256);  // past the window
  EXPECT_EQ(static_cast<int32_t>(CallCdecl(sub_000392B0, {a_})), -1);
}

// With 65536 units to a turn, the side range runs from just over 60 degrees (10923) to just under
// 120 (21844), on either side of zero: -15000 is about -82 degrees and keeps the bit.
TEST_F(Reactions, InterceptSideKeepsBit3OnlyForSideAngles) {
  OpenIntercept();
  struct Case {
    int32_t angle;
    bool kept;
  } cases[] = {{10922, false}, {10923, true},   {21844, true}, {21845, false},
               {-15000, true}, {-21845, false}, {0, false}};
  for (const Case& c : cases) {
    // Set again for each angle, because a case that drops the bit would leave it clear for the
    // next one.
    Set(a_ + kActorControlFlags, 0x8);
    Set(b_ + kActorPitch, c.angle);
    ASSERT_EQ(static_cast<int32_t>(CallCdecl(sub_000392B0, {a_})), 36);
    EXPECT_EQ((I32(a_ + kActorControlFlags) & 0x8) != 0, c.kept) << c.angle;
  }
  Set(a_ + kActorControlFlags, 0);
  // The pitch is still 0 from the last case, which does not keep the bit, so it is the yaw that
  // sets it here.
  Set(b_ + kActorYaw2, 5);
  CallCdecl(sub_000392B0, {a_});
  EXPECT_EQ(I32(a_ + kActorControlFlags) & 0x8, 0x8);
}

TEST_F(Reactions, PendingEventMoves) {
  Set(a_ + kActorControlFlags, 0x401000);
  Set16(a_ + kActorEventMoveA, 9);
  // The returned move is the event number plus 8336, here 8345, while the candidate command keeps
  // the plain 9. The event slot goes back to -1 once used.
  EXPECT_EQ(Chain(sub_000393A0, a_), 9 + 8336);
  EXPECT_EQ(CandidateCommand(), 9);
  EXPECT_EQ(static_cast<int16_t>(guest::Read16(a_ + kActorEventMoveA)), -1);
  EXPECT_EQ(I32(a_ + kActorControlFlags), 0);
  // A release during a hold sets the recovery lock.
  Set(a_ + kActorMoveFlags, 0x100000);
  Set(a_ + kActorControlFlags, 0x4000000);
  Set(a_ + kActorEscapesPending, 100);
  EXPECT_EQ(Chain(sub_000393A0, a_), 126);
  EXPECT_EQ(I32(a_ + kActorAttackLock), 38 * 256);
  EXPECT_EQ(I32(a_ + kActorEscapesPending), 0);
  Set(a_ + kActorMoveFlags, 0);
  EXPECT_EQ(Chain(sub_000393A0, a_), -2);
}

TEST_F(Reactions, DeferredIntercept) {
  Set(a_ + kActorReturnMove, 77);
  EXPECT_EQ(Chain(sub_00039AC0, a_), -2);
  // The stored move alone is not enough: bit 0x80000 has to be set, and the routine clears it when
  // it hands out the move.
  Set(a_ + kActorControlFlags, 0x80000);
  EXPECT_EQ(Chain(sub_00039AC0, a_), 77);
  EXPECT_EQ(I32(a_ + kActorControlFlags), 0);
}

}  // namespace
}  // namespace actors_test
