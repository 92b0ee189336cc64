// The decision chain as the decision step runs it, the state routines and
// the attack selection.
#include "game/match_setup/setup_block.h"
#include "tests/game-actors/decision_fixture.h"

namespace actors_test {
namespace {

// Runs the whole decision chain for the first fighter. The result is a move number, or -1 when
// nothing is to be started.
class StateMachine : public DecisionTest {
 protected:
  int32_t Decide() { return Chain(sub_0003B280, a_); }
};

// The guard answers -1, which stops the chain before attack selection: the pressed button leaves
// no candidate command and move 40 stays.
TEST_F(StateMachine, MinusOneEndsTheChainAndKeepsTheMove) {
  guest::Write16(match_setup::kOptionsAGuardCountB, 5);  // the guard holds for five frames
  Set(a_ + kActorMoveFlags, 0x10400000);
  Set(a_ + kActorMove, 40);
  Set(a_ + kActorMoveTime, 256);
  Set16(a_ + kActorRecentPress, 0x10);  // a button that would start an attack
  EXPECT_EQ(Decide(), -1);
  EXPECT_EQ(I32(a_ + kActorMove), 40);
  EXPECT_EQ(CandidateCommand(), -1);
}

// A command becomes a move by adding 144. Direction 2 with the second button is command 2 + 16 =
// 18, hence move 162. With no button pressed the tail has no candidate and returns -1.
TEST_F(StateMachine, TailReturnsTheCandidateCommandOrMove) {
  Set(a_ + kActorLocks, 1);  // the ground routine decides nothing
  Set16(a_ + kActorRecentPress, 0x10);
  EXPECT_EQ(Decide(), 144);  // command 0: no direction, first button
  Set16(a_ + kActorRecentPress, 0);
  EXPECT_EQ(Decide(), -1);
  Set16(a_ + kActorInput, 0x2);  // back: command 2
  Set16(a_ + kActorRecentPress, 0x20);
  EXPECT_EQ(Decide(), 2 + 16 + 144);
  // The direction and button mask are left in these two shared words, and the button table test
  // below writes its mask straight into the second.
  EXPECT_EQ(guest::Read32(0x9A5410), 2u);
  EXPECT_EQ(guest::Read32(0x9A540C), 0x20u);
}

// Height alone forces move 34. The status bit stays clear, which shows the ground routine was not
// entered. Move flag 0x40 exempts the actor and keeps move 12.
TEST_F(StateMachine, AirborneActorGetsMove34) {
  SetF(a_ + kActorVerticalPosition, 5.0f);
  Set(a_ + kActorMove, 12);
  EXPECT_EQ(Decide(), -1);
  EXPECT_EQ(I32(a_ + kActorMove), 34);
  EXPECT_EQ(I32(a_ + kActorStatus) & 0x10000000, 0);
  // A move that acts anywhere stays.
  Set(a_ + kActorMove, 12);
  Set(a_ + kActorMoveFlags, 0x40);
  Decide();
  EXPECT_EQ(I32(a_ + kActorMove), 12);
}

// The same button press gives -1 with bit 21 (0x200000) set and move 144 without it.
TEST_F(StateMachine, Bit21SkipsTheGroundRoutine) {
  Set(a_ + kActorMoveFlags, 0x200000);
  Set16(a_ + kActorRecentPress, 0x10);
  EXPECT_EQ(Decide(), -1);
  EXPECT_EQ(I32(a_ + kActorStatus) & 0x10000000, 0);  // the ground routine marks it
  Set(a_ + kActorMoveFlags, 0);
  EXPECT_EQ(Decide(), 144);
  EXPECT_EQ(I32(a_ + kActorStatus) & 0x10000000, 0x10000000);
}

// The two move flags select commands 30 and 31, and the usual 144 turns them into moves 174 and
// 175.
TEST_F(StateMachine, DownCommandsBecomeMovesThroughTheTail) {
  Set(a_ + kActorControlFlags, 0x10000);
  Set(a_ + kActorMoveFlags, 0x20000);
  EXPECT_EQ(Decide(), 30 + 144);
  Set(a_ + kActorMoveFlags, 0x10000);
  EXPECT_EQ(Decide(), 31 + 144);
}

// Move 190 is returned as it is, without the added 144, and the matched command 5 is wiped with
// the input history.
TEST_F(StateMachine, PoweredStartClearsTheCommands) {
  Set(a_ + kActorMoveFlags, 0x40);
  Set16(a_ + kActorRecentPress, 0x2000);  // the reaction test's own button
  Set16(a_ + kActorMatchedCommand, 5);
  EXPECT_EQ(Decide(), 190);
  EXPECT_EQ(guest::Read16(a_ + kActorMatchedCommand), 0);  // the input history cleared
}

// Control flags 0x8001 become 1. The gauge and reset word keep their values, and no recorded
// routine is called.
TEST_F(StateMachine, StateChangeInPhase0ClearsOnlyBit15) {
  Set(a_ + kActorControlFlags, 0x8001);
  Set(a_ + kActorGauge, 500);
  Set(a_ + kActorResetWord, 0x200000);
  CallCdecl(sub_00038F60, {a_, 0, 0});
  EXPECT_EQ(I32(a_ + kActorControlFlags), 1);
  EXPECT_EQ(I32(a_ + kActorGauge), 500);
  EXPECT_EQ(I32(a_ + kActorResetWord), 0x200000);
  EXPECT_THAT(Calls(), testing::IsEmpty());
}

// States 0x20 and 0x21 differ only in the low digit, and only the nonzero one plays the sound and
// effect. In both cases the damage of 30 is copied to the permanent damage, and the gauge, pending
// gauge and state become 0.
TEST_F(StateMachine, StateChangeSoundAndEffectNeedASubState) {
  for (int32_t state : {0x20, 0x21}) {
    // The call changes these fields, so each pass has to set them up again.
    Calls().clear();
    Set(a_ + kActorState, state);
    Set(a_ + kActorDamage, 30);
    Set(a_ + kActorGauge, 900);
    Set(a_ + kActorPendingGauge, 40);
    Set16(a_ + kActorMatchedCommand, 5);
    CallCdecl(sub_00038F60, {a_, 16, 1});
    EXPECT_EQ(CallsOf("sound").size(), state == 0x21 ? 1u : 0u);
    EXPECT_EQ(CallsOf("effect").size(), state == 0x21 ? 1u : 0u);
    if (state == 0x21) {
      EXPECT_EQ(CallsOf("sound")[0], "sound 768 299 32512 0");
    }
    EXPECT_EQ(I32(a_ + kActorPermanentDamage), 30);
    EXPECT_EQ(I32(a_ + kActorGauge), 0);
    EXPECT_EQ(I32(a_ + kActorPendingGauge), 0);
    EXPECT_EQ(I32(a_ + kActorState), 0);
    EXPECT_EQ(guest::Read16(a_ + kActorMatchedCommand), 0);  // the input history cleared
  }
}

// With -1 as the second argument a gauge of 100 is raised to 7680 instead of being cleared. No
// sound plays, although state 0x31 has a nonzero low digit.
TEST_F(StateMachine, ForcedEndRaisesTheGauge) {
  Set(a_ + kActorState, 0x31);
  Set(a_ + kActorGauge, 100);
  CallCdecl(sub_00038F60, {a_, static_cast<uint32_t>(-1), 1});
  EXPECT_EQ(I32(a_ + kActorGauge), 7680);
  EXPECT_EQ(I32(a_ + kActorState), 0);
  EXPECT_THAT(CallsOf("sound"), testing::IsEmpty());
}

// The routine returns 1 and clears the state once the gauge is -1; the call before that returns 0.
TEST_F(StateMachine, Phase3EndsOnlyWithTheGaugeGone) {
  Set(a_ + kActorState, 0x31);
  EXPECT_EQ(CallCdecl(sub_000390D0, {a_}), 0u);
  Set(a_ + kActorGauge, -1);
  EXPECT_EQ(CallCdecl(sub_000390D0, {a_}), 1u);
  EXPECT_EQ(I32(a_ + kActorState), 0);
}

class StateRoutines : public DecisionTest {};

// On the ground an attack lock makes the routine return 1. In the air it returns -1 and changes
// the actor directly: move 34, with the previous move set to -1.
TEST_F(StateRoutines, GroundRoutineLocksAndAir) {
  Set(a_ + kActorAttackLock, 10);
  EXPECT_EQ(Chain(sub_0003A310, a_), 1);
  SetF(a_ + kActorVerticalPosition, 3.0f);
  Set(a_ + kActorMove, 8);
  // Candidates are shared state, so they are cleared before the routine runs again on the same
  // actor.
  ClearCandidates();
  EXPECT_EQ(Chain(sub_0003A310, a_), -1);
  EXPECT_EQ(I32(a_ + kActorMove), 34);
  EXPECT_EQ(I32(a_ + kActorPreviousMove), -1);
}

// Direction 11 is past the table but still proposes move 7 through the double-tap word, and
// direction 12 returns 19 outright. With that word at 0, direction 2 proposes move 3.
TEST_F(StateRoutines, HighDirectionSkipsTheTableButNotTheDoubleTap) {
  SetDirection(11);
  guest::Write32(0x9A5414, 2);
  EXPECT_EQ(Chain(sub_0003A310, a_), -2);
  EXPECT_EQ(CandidateMove(), 7);
  SetDirection(12);
  EXPECT_EQ(Chain(sub_0003A310, a_), 19);
  // Inside the table the body's move is proposed first.
  guest::Write32(0x9A5414, 0);
  SetDirection(2);
  EXPECT_EQ(Chain(sub_0003A310, a_), -2);
  EXPECT_EQ(CandidateMove(), 3);
}

// Directions outside a table fall back to a default: 113 or 119 when down, depending on the move
// flag, 6 for direction 9, and 1 on the ground.
TEST_F(StateRoutines, IndexBeyondTheTables) {
  SetDirection(0);
  Set(a_ + kActorMoveFlags, 0x20000);
  EXPECT_EQ(Chain(sub_00039E60, a_), -2);
  EXPECT_EQ(CandidateMove(), 113);
  Set(a_ + kActorMoveFlags, 0x10000);
  EXPECT_EQ(Chain(sub_00039E60, a_), -2);
  EXPECT_EQ(CandidateMove(), 119);
  SetDirection(9);
  Set(a_ + kActorMoveFlags, 0x40A);
  Chain(sub_0003A220, a_);
  EXPECT_EQ(CandidateMove(), 6);
  ClearCandidates();
  SetDirection(0);
  Set(a_ + kActorMoveFlags, 0);
  Chain(sub_0003A310, a_);
  EXPECT_EQ(CandidateMove(), 1);  // the ground routine's own default
  // The down table follows the direction, mirrored by the side flag.
  SetDirection(4);
  Set(a_ + kActorMoveFlags, 0x20000);
  Chain(sub_00039E60, a_);
  EXPECT_EQ(CandidateMove(), 116);
  // Only the side flag changes here, and the candidate moves from 116 to 118.
  Set16(a_ + kActorInput, 0x100);
  Chain(sub_00039E60, a_);
  EXPECT_EQ(CandidateMove(), 118);  // entry 7
}

// A positive timer loses 256 per call, or 512 with a press, and stops at 0: 1000 with a press
// leaves 488, while 100 and 300 end at 0. Zero and negative timers stay as they are, so -256 is
// not moved.
TEST_F(StateRoutines, OnlyAPositiveDownTimerCounts) {
  struct Case {
    int32_t before, after;
    uint32_t press;
  } cases[] = {{-256, -256, 0}, {0, 0, 0}, {512, 256, 0}, {100, 0, 0}, {1000, 488, 1}, {300, 0, 1}};
  for (const Case& c : cases) {
    Set(a_ + kActorDownTimer, c.before);
    Set16(a_ + kActorPress, static_cast<int32_t>(c.press));
    EXPECT_EQ(Chain(sub_00039E60, a_), -2);
    EXPECT_EQ(I32(a_ + kActorDownTimer), c.after) << c.before;
  }
}

// The same press gives move 61 first and 62 once the height is raised. A running reaction timer
// blocks both: the result is -2 and the timer drops by 256, from 300 to 44.
TEST_F(StateRoutines, AirRoutineLanding) {
  GiveModel(a_, 2.0f);
  WriteFloats(0x141960, {1.0f});
  Set(a_ + kActorMoveFlags, 0x800);
  Set(a_ + kActorMove, 34);
  Set16(a_ + kActorPress, 0x10);
  EXPECT_EQ(Chain(sub_0003A670, a_), 61);
  SetF(a_ + kActorHeight, 1.5f);  // 2.5 above node 3: still high
  EXPECT_EQ(Chain(sub_0003A670, a_), 62);
  Set(a_ + kActorReactionTimer, 300);  // still reacting
  EXPECT_EQ(Chain(sub_0003A670, a_), -2);
  EXPECT_EQ(I32(a_ + kActorReactionTimer), 44);
}

// Runs attack selection alone. Queue fills one slot, whose command and threshold sit at the same
// index in two arrays of 16-bit values.
class AttackSelection : public DecisionTest {
 protected:
  int32_t Select() { return Chain(sub_0003A930, a_); }
  void Queue(int i, int16_t command, int16_t threshold) {
    Set16(a_ + kActorQueue + 2 * i, command);
    Set16(a_ + kActorQueueThresholds + 2 * i, threshold);
  }
};

// The queue wraps from slot 15 to 0. Command 7 is held at idle 300 and released at 400, its
// threshold; the read index then moves to 0 and the followed slot resets to -1. A waiting entry
// leaves the read index alone. The result is the command plus 0x8090, which is 144 with bit 15
// set.
TEST_F(AttackSelection, QueuedEntryWaitsForItsThreshold) {
  Set(a_ + kActorMoveFlags, static_cast<int32_t>(0x80000000));
  Set16(a_ + kActorQueueRead, 15);
  Set16(a_ + kActorQueueWrite, 1);
  Set16(a_ + kActorQueueFollowed, 15);
  Queue(15, 7, 400);
  Queue(0, 9, -5);
  Set(a_ + kActorIdle, 300);
  EXPECT_EQ(Select(), -2);
  EXPECT_EQ(guest::Read16(a_ + kActorQueueRead), 15);
  Set(a_ + kActorIdle, 400);
  EXPECT_EQ(Select(), 7 + 0x8090);
  EXPECT_EQ(CandidateCommand(), 7);
  EXPECT_EQ(guest::Read16(a_ + kActorQueueRead), 0);
  EXPECT_EQ(static_cast<int16_t>(guest::Read16(a_ + kActorQueueFollowed)), -1);
  Set(a_ + kActorIdle, 0);  // a threshold below 0 still needs a running timer
  EXPECT_EQ(Select(), -2);
  Set(a_ + kActorIdle, 1);
  EXPECT_EQ(Select(), 9 + 0x8090);
}

// The same button gives move 189 before the gauge is filled and 190 at 8000. Only the second also
// sets the reset word to 4 and vibrates, once.
TEST_F(AttackSelection, PoweredPathNeedsHalfAGauge) {
  Set16(a_ + kActorRecentPress, 0x40);
  EXPECT_EQ(Select(), 189);
  Set(a_ + kActorGauge, 8000);
  EXPECT_EQ(Select(), 190);
  EXPECT_EQ(I32(a_ + kActorResetWord), 4);
  EXPECT_EQ(CallsOf("vibrate").size(), 1u);
}

// Press 0x2000 is no attack button, so no candidate command appears, yet the reaction test still
// returns 190. With nothing pressed the result is -2.
TEST_F(AttackSelection, NoButtonStillRunsTheReactionTest) {
  Set16(a_ + kActorRecentPress, 0x2000);
  EXPECT_EQ(Select(), 190);
  EXPECT_EQ(CandidateCommand(), -1);
  Set16(a_ + kActorRecentPress, 0);
  EXPECT_EQ(Select(), -2);
  EXPECT_EQ(CandidateCommand(), -1);
}

// The button picks a base of 0, 16 or 32, and the situation adds a column. Directions 8, 9 and 10
// map to columns 3, 4 and 5, so direction 10 with mask 0x20 gives 16 + 5 = 21. Certain move flags
// or the status bit choose the column instead: flags 0x40A with direction 1 give 7, not 1.
TEST_F(AttackSelection, ButtonTables) {
  struct Case {
    uint32_t flags, direction, mask, status;
    int32_t command;
  } cases[] = {
      {0, 0, 0x10, 0, 0},         {0, 1, 0x20, 0, 17},     {0, 2, 0x40, 0, 34},
      {0, 0, 0x10, 0x400000, 11}, {0, 8, 0x10, 0, 3},      {0, 10, 0x20, 0, 21},
      {0, 9, 0x40, 0, 36},        {0x402, 0, 0x20, 0, 22}, {0x20, 0, 0x40, 0, 42},
      {0x40A, 1, 0x10, 0, 7},
  };
  for (const Case& c : cases) {
    // Select returns -2 in each case and reports its choice only through the candidate, so an old
    // one must not linger.
    ClearCandidates();
    Set(a_ + kActorMoveFlags, static_cast<int32_t>(c.flags));
    Set(a_ + kActorStatus, static_cast<int32_t>(c.status));
    SetDirection(c.direction);
    guest::Write32(0x9A540C, c.mask);
    EXPECT_EQ(Select(), -2);
    EXPECT_EQ(CandidateCommand(), c.command) << c.flags << ' ' << c.direction;
  }
}

}  // namespace
}  // namespace actors_test
