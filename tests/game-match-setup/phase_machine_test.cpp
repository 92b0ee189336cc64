// The phase machine, the reactions to ports joining and leaving, the pad
// merge and the pause step.
#include <gmock/gmock.h>

#include "game/pads/pad_words.h"
#include "game/pads/pause.h"
#include "tests/game-match-setup/setup_fixture.h"

using namespace match_setup;
using namespace setup_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

constexpr uint32_t kPauseEnabled = 0x9BFAF8, kPauseHandler = pads::pause::kHandler;
constexpr uint32_t kMenuHandler = 0x60000;
constexpr uint32_t kCombined = pads::combined::kRepeat, kCombinedStatus = pads::combined::kStatus;

// Stands in for the pause menu. It records its two arguments, then returns 0xFFFFFFFF in eax, the
// answer on which the pause step ends the set-up.
void QuittingMenu(X86Context& ctx, uint8_t*) {
  setup_test::Record(ctx, "pause menu", 2);
  ctx.eax = 0xFFFFFFFF;
  guest::Return(ctx);
}

// Run makes one pass of the phase machine over whatever mode, phase and flags a test has put in
// guest memory. State carries over between passes inside a test, so several tests clear the trace
// and change only the words that matter for the next pass.
class PhaseMachineTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    Reset();
  }
  void Run() { CallCdecl(sub_00041620); }
  // Starts n tasks with identical arguments; the phase machine looks at how many are alive before
  // it acts.
  void Tasks(int n) {
    for (int i = 0; i < n; ++i) CallCdecl(sub_0007BD30, {5, 0x50000, 4});
  }
  // The parameters follow the order repeat, held, pressed, released, status. The combined words
  // use another order, with pressed first, so the merge test gives each word its own bit.
  static void PadWords(uint32_t p, uint32_t repeat, uint32_t held, uint32_t pressed,
                       uint32_t released, uint32_t status) {
    const uint32_t s = kPadStates + kPadStateSize * p;
    guest::Write32(s + pad::kRepeat, repeat);
    guest::Write32(s + pad::kHeld, held);
    guest::Write32(s + pad::kPressed, pressed);
    guest::Write32(s + pad::kReleased, released);
    guest::Write32(s + pad::kStatus, status);
  }
};

// A phase request made while four tasks are alive must stay pending, so its flag may not be
// cleared here. Mode 0 is tested ahead of that limit, and ending the set-up then clears the flags,
// the pending request included.
TEST_F(PhaseMachineTest, WithFourTasksAliveOnlyTheModeZeroTestRuns) {
  Tasks(4);
  SetWord(kMode, 2);
  SetWord(kPhase, 1);
  SetWord(kFlags, flag::kPhaseRequest);
  Run();
  EXPECT_THAT(g_trace, IsEmpty());
  EXPECT_EQ(guest::Read32(kFlags), flag::kPhaseRequest) << "it runs again next frame";
  SetWord(kMode, 0);
  Run();
  EXPECT_EQ(Word(kMainMode), 3) << "mode 0 ends the set-up all the same";
  EXPECT_EQ(Word(kFlags), 0);
}

TEST_F(PhaseMachineTest, StageOrRoundByThePortsWithoutAConfirmedPick) {
  SetWord(kMode, 2);
  SetWord(kPhase, 1);
  SetWord(kSavedScene, 0x44);
  // Bit 0x200 rides along to show that the request bit alone is removed.
  SetWord(kFlags, flag::kPhaseRequest | 0x200);
  Run();
  EXPECT_THAT(g_trace, ElementsAre("new round 8"));
  EXPECT_EQ(Word(kFollowUp), 4);
  EXPECT_EQ(Word(kSceneSelection), 0x44);
  EXPECT_EQ(guest::Read32(kFlags), 0x200u) << "the request is cleared";

  g_trace.clear();
  SetWord(kPhase, 1);
  // With port 0 playing, the same phase leads to the step between rounds instead of a new round.
  // The request flag was cleared by the first run and is not set again.
  SetState(0, kPlaying);
  Run();
  EXPECT_THAT(g_trace, ElementsAre("between rounds 0"));
  EXPECT_EQ(Word(kPhase), 6);
  EXPECT_EQ(guest::Read32(kFlags), 0x8u | flag::kRoundUnderWay);
}

TEST_F(PhaseMachineTest, ModeStepsGoToARoundOrTheNextStage) {
  SetWord(kPhase, 3);
  SetWord(kMode, 5);  // new round if flag 0x100, else the next stage
  SetWord(kStageCounter, 4);
  Run();
  EXPECT_THAT(g_trace, ElementsAre("stage accounting", "between rounds 0"));
  EXPECT_EQ(Word(kStageCounter), 5);
  EXPECT_EQ(Word(kPhase), 6);
  g_trace.clear();
  // The second run starts in phase 6, where the first one ended. The flag picks the new round, and
  // the stage counter stays at 5 because no stage accounting takes place.
  SetWord(kFlags, flag::kStraightToRound);
  Run();
  EXPECT_THAT(g_trace, ElementsAre("new round 8"));
  EXPECT_EQ(Word(kStageCounter), 5);
}

TEST_F(PhaseMachineTest, TheContinueStepRunsOnlyInPhasesThreeToSeven) {
  SetWord(kMode, 3);  // the continue step alone
  guest::Write8(kPhaseFlags, kEndAtContinue);
  // The table at 0x417F8 holds one 4-byte code address per phase. Sending phase 2 to the mode step
  // gets past the table, so the empty trace proves that the continue step has its own check of the
  // phase.
  guest::Write32(0x417F8 + 4 * 2, 0x416ED);  // phase 2 runs the mode step too
  SetWord(kPhase, 2);
  Run();
  EXPECT_THAT(g_trace, IsEmpty());
  EXPECT_EQ(Word(kPhase), 2);

  SetWord(kPhase, 3);
  Run();
  EXPECT_THAT(g_trace, ElementsAre("results step"));
  EXPECT_EQ(Word(kPhase), 7);
  EXPECT_EQ(Word(kFlags), 1);

  g_trace.clear();
  // Without the end mark the continue step leads on to the selection and a new round, not to the
  // results.
  guest::Write8(kPhaseFlags, 0);
  SetWord(kPhase, 6);
  Run();
  EXPECT_THAT(g_trace, ElementsAre("selection 0", "new round 8"));
}

TEST_F(PhaseMachineTest, EndingStepsAndAnUnknownEntryIsCalled) {
  SetWord(kMode, 2);
  SetWord(kPhase, 2);
  // Three ending steps run but the trace holds two entries: step 4 leaves none. The step word is
  // written before each run, so the result does not depend on how the machine advances it.
  for (uint32_t step : {1u, 2u, 4u}) {
    SetWord(kEndingStep, static_cast<int32_t>(step));
    Run();
  }
  EXPECT_THAT(g_trace, ElementsAre("result media 0", "two-object scene 0"));
  g_trace.clear();
  // An address that is not one of the known phase routines has to be called as guest code, not
  // skipped.
  guest::Write32(0x417F8 + 4 * 7, kStranger);
  SetWord(kPhase, 7);
  Run();
  EXPECT_THAT(g_trace, ElementsAre("stranger"));
  // The ending step is still 4 from the loop above, so the mode is what makes the difference here.
  SetWord(kPhase, 2);
  SetWord(kMode, 3);
  Run();
  EXPECT_EQ(Word(kMainMode), 3) << "outside mode 2 the ending step ends the set-up";
}

TEST_F(PhaseMachineTest, JoinReactionsByPhase) {
  // In phase 1 the bits passed as the second argument end up in the flags word.
  SetWord(kPhase, 1);
  CallCdecl(sub_000407F0, {0, 0x30});
  EXPECT_EQ(Word(kFlags), 0x30);
  SetWord(kPhase, 3);
  SetWord(kFlags, 0x10);
  CallCdecl(sub_000407F0, {0, 0});
  EXPECT_EQ(Word(kPhase), 3) << "no first-join marks";
  // Flag 0x08 counts as a first-join mark while 0x10 above does not. With it set, the phase moves
  // from 3 to 4, the flags are replaced by 2 and the frame count starts over.
  SetWord(kFlags, 0x08);
  SetWord(kFramesInPhase, 9);
  CallCdecl(sub_000407F0, {0, 0});
  EXPECT_EQ(Word(kPhase), 4);
  EXPECT_EQ(Word(kFlags), 2);
  EXPECT_EQ(Word(kFramesInPhase), 0);
  EXPECT_THAT(g_trace, ElementsAre("announce 3", "announce 2"));
}

TEST_F(PhaseMachineTest, LastPlayerGoneEndsTheGameOrPlaysTheEnding) {
  SetWord(kMode, 2);
  SetWord(kPhase, 3);
  CallCdecl(sub_00040900, {0x20});
  EXPECT_EQ(Word(kPhase), 2);
  EXPECT_EQ(Word(kFlags), 0x20);
  // The phase is 2 here, left by the first call. Outside mode 2 the machine goes to phase 7 with
  // ending step 3 instead.
  SetWord(kMode, 4);
  CallCdecl(sub_00040900, {0x20});
  EXPECT_EQ(Word(kPhase), 7);
  EXPECT_EQ(Word(kFlags), 1);
  EXPECT_EQ(Word(kEndingStep), 3);
  SetWord(kPhase, 1);
  CallCdecl(sub_00040900, {0x20});
  EXPECT_THAT(g_trace, ElementsAre("announce 0", "announce 6"));
}

TEST_F(PhaseMachineTest, AllLostStartsTheCountdownsAndWaitsInPhaseOne) {
  SetWord(kMode, 6);
  SetWord(kPhase, 3);
  // A timer of -1 is a countdown waiting to be started, and it gets the start value. The 50 on
  // port 1 is already running and must not be restarted, or a lost round would give that player
  // extra time.
  SetState(0, kCountdown, -1);
  SetState(1, kCountdown, 50);
  CallCdecl(sub_00040BC0);
  EXPECT_EQ(Timer(0), kCountdownStart);
  EXPECT_EQ(Timer(1), 50);
  EXPECT_EQ(Word(kPhase), 3) << "ports still in play";
  SetState(0, kOut);
  SetState(1, kOut);
  SetWord(kFlags, 0x41);
  CallCdecl(sub_00040BC0);
  EXPECT_EQ(Word(kPhase), 1);
  EXPECT_EQ(Word(kFlags), 0);
  EXPECT_THAT(g_trace, ElementsAre("announce 1"));
}

TEST_F(PhaseMachineTest, FirstJoinerMarkModeZeroKeepsItModeOneMovesIt) {
  // Port 1 comes first and takes the mark, so port 0 gets none in mode 0. Mode 1 then hands the
  // mark to port 0 and removes it from port 1, which keeps a single holder.
  CallCdecl(sub_00040CE0, {Record(1), 0});
  CallCdecl(sub_00040CE0, {Record(0), 0});
  EXPECT_EQ(Flags(0), port_flag::kActive);
  EXPECT_EQ(Flags(1), port_flag::kActive | port_flag::kFirstJoiner);
  CallCdecl(sub_00040CE0, {Record(0), 1});
  EXPECT_EQ(Flags(0), port_flag::kActive | port_flag::kFirstJoiner);
  EXPECT_EQ(Flags(1), port_flag::kActive);
  CallCdecl(sub_00040CE0, {Record(1), 2});
  EXPECT_EQ(Flags(1), port_flag::kActive);
}

TEST_F(PhaseMachineTest, PadMergeTakesThePortsThatPlayedTenFrames) {
  SetWord(kPhase, 3);
  for (uint32_t i = 0; i < 5; ++i) guest::Write32(kCombined + 4 * i, 0x77);
  PadWords(0, 0x1, 0x2, 0x4, 0x8, 0xFFFFFFFF);
  PadWords(1, 0x10, 0x20, 0x40, 0x80, 0);
  CallCdecl(sub_00040E40);
  EXPECT_EQ(guest::Read32(kCombined), 0x77u) << "no port in state 2: untouched";
  // Ten frames are not yet enough, but a playing port is present, so the combined words are
  // written as zero instead of being left alone. At 11 frames the port's words count.
  SetState(0, kPlaying, 10);
  CallCdecl(sub_00040E40);
  for (uint32_t a : {kCombined, kCombined + 4, kCombined + 8, kCombined + 12, kCombinedStatus})
    EXPECT_EQ(guest::Read32(a), 0u) << std::hex << a;
  SetState(0, kPlaying, 11);
  SetState(1, kPlaying, 400);
  CallCdecl(sub_00040E40);
  // The words of both ports are ORed: 0x4 | 0x40 = 0x44. The first combined word holds the pressed
  // bits and the third the repeat bits.
  EXPECT_EQ(guest::Read32(kCombined), 0x44u) << "the pressed words (+0x28)";
  EXPECT_EQ(guest::Read32(kCombined + 4), 0x22u);
  EXPECT_EQ(guest::Read32(kCombined + 8), 0x11u) << "the repeat words (+0x20)";
  EXPECT_EQ(guest::Read32(kCombined + 12), 0x88u);
  EXPECT_EQ(guest::Read32(kCombinedStatus), 0xFFFFFFFFu);
  SetWord(kMainMode, 9);
  guest::Write32(kCombined, 5);
  CallCdecl(sub_00040E40);
  EXPECT_EQ(guest::Read32(kCombined), 5u) << "main-loop mode 9";
}

TEST_F(PhaseMachineTest, TimedHoldCountsTheScriptedPauseDown) {
  SetWord(kPhase, 7);  // the hold block
  struct Case {
    int16_t mask, countdown, state;
    int16_t pause, countdown_after, state_after;
  };
  // In the second row the countdown goes from 3 to 2 and the pause word takes the state, 8. In the
  // third it goes from 1 to 0, which clears the state in the same frame. The last row gets 1 from
  // the block and leaves the state at 8.
  const Case cases[] = {
      {-1, 3, 8, 0, 3, 8},  // pause control off
      {0, 3, 8, 8, 2, 8},   // counting: the pause follows the state
      {0, 1, 8, 0, 0, 0},   // the last frame
      {0, 0, 8, 1, 0, 8},   // no countdown: the block's value
  };
  for (const Case& c : cases) {
    SetHalf(kPauseMask, c.mask);
    SetHalf(kPauseCountdown, c.countdown);
    SetHalf(kPauseState, c.state);
    // 99 is none of the expected results, so a call that failed to write the pause word would be
    // noticed.
    SetHalf(kPauseWord, 99);
    CallCdecl(sub_00041440);
    EXPECT_EQ(Half(kPauseWord), c.pause) << c.mask << " " << c.countdown;
    EXPECT_EQ(Half(kPauseCountdown), c.countdown_after);
    EXPECT_EQ(Half(kPauseState), c.state_after);
  }
  SetWord(kPhase, 2);  // the check, without a pause menu: the hold with 0
  CallCdecl(sub_00041440);
  EXPECT_EQ(Half(kPauseWord), 0);
}

TEST_F(PhaseMachineTest, APauseMenuThatQuitsEndsTheSetUp) {
  RegisterGuest(kMenuHandler, QuittingMenu);
  guest::Write16(kPauseEnabled, 1);
  guest::Write32(kPauseHandler, kMenuHandler);
  SetWord(kPhase, 3);
  SetWord(kMode, 2);
  // The handler and its enable word are already in place, yet the menu must not run until a pause
  // is asked for.
  CallCdecl(sub_00041440);
  EXPECT_THAT(g_trace, IsEmpty()) << "neither flag 0x20 nor the front end's pause";
  SetWord(kFrontEndPause, 1);
  CallCdecl(sub_00041440);
  EXPECT_THAT(Matching("pause menu"), ElementsAre("pause menu 0 9C11E0"));
  EXPECT_EQ(Word(kMainMode), 3);
  EXPECT_EQ(Word(kMode), 0);
}

}  // namespace
