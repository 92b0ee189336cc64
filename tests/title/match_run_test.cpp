// The title from its title screen into a match, steered by scripted pads:
// a start press leaves the title screen (the start-up load flow, then the
// main menu), the cursor goes down to the versus entry and a start press
// joins the pad's port, the set-up prepares a match and the main menu hands
// over to the match mode, whose selection program lets the port pick a
// fighter and a stage; the computer takes the other side and the round
// starts.
#include <fstream>
#include <string>

#include "tests/title/match_route.h"
#include "tests/title/whole_run.h"

namespace {

using title::kConfirm;
using title::kToTheFighter;

constexpr int kSelectionPresents = 1012, kSelectionPicture = 1010;
constexpr int kRoundPresents = 1100, kRoundPicture = 1090;
constexpr int kNodeEffectsPresents = 1214, kNodeEffectsPicture = 1212;
constexpr int kGuardPresents = 1222, kGuardPicture = 1220;
constexpr int kKnockOutPresents = 1246, kKnockOutPicture = 1244;
constexpr int kReplayPresents = 1282, kReplayPicture = 1280;
// The playback shows a frame of the round 36 presents after live play did;
// the match display above the scene is not played back, so the pictures are
// compared below it (the lower three quarters).
constexpr int kReplayDelay = 36, kBelowTheDisplay = 1024 / 4;
constexpr int kReplayedGuardPresents = kGuardPresents + kReplayDelay,
              kReplayedGuardPicture = kGuardPicture + kReplayDelay;
constexpr int kNextStagePresents = 1432, kNextStagePicture = 1430;
constexpr int kNextRoundPresents = 1532, kNextRoundPicture = 1530;

void ExpectMatchMode(const wholerun::Result& run) {
  const size_t front_end = run.log.find("game: main-loop mode 2");
  const size_t match = run.log.find("game: main-loop mode 6");
  EXPECT_NE(front_end, std::string::npos) << run.log;
  EXPECT_NE(match, std::string::npos) << run.log;
  EXPECT_LT(front_end, match);
}

// Into the round, then the walk and the two punches.
std::string WalkAndPunches() {
  return std::string(kToTheFighter) + kConfirm + title::kWalkAndPunches;
}

// One whole run along the pad route, to `presents` presents: it ends
// cleanly, in the match mode, and present `picture` matches `golden`. The
// run's log comes back.
// With `first_row`, only the rows from it down are compared.
std::string RunAlong(const std::string& route, int presents, int picture, const char* golden,
                     int first_row = 0) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << route;
  const wholerun::Result run =
      wholerun::Run(folder, {presents, picture, (folder / "pads.txt").string()});
  wholerun::ExpectClean(folder, run, presents);
  ExpectMatchMode(run);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, golden, first_row));
  return run.log;
}

TEST(MatchRun, PadsLeadFromTheTitleScreenToTheSelectionScreen) {
  RunAlong(kToTheFighter, kSelectionPresents, kSelectionPicture, "selection1010.png");
}

// The round's first frames: both fighters stand on the stage, facing each
// other, framed by the combatant camera; the match display's health bars
// stand at their full length over each side.
TEST(MatchRun, AConfirmedFighterStartsTheRound) {
  RunAlong(std::string(kToTheFighter) + kConfirm, kRoundPresents, kRoundPicture, "round1090.png");
}

// Right held walks port 0's fighter up to the other (the state machine's
// walk forward; the character program plays the walk and steps the
// figure), and the combatant camera closes in on the pair. A makes the
// attack selection pick the first attack: the character program gives it
// its strength, its live frames and a sphere at the right hand, and marks
// the move as an attack under way. The computer's control program answers
// the attack with both guard bits, back and the guard request: the ground
// routine proposes the guard move (the attack is a middle one and close),
// the character program raises the guard (the guard form), the guard
// request marks the guard, and the hit exchange's hit lands on it as a
// guarded hit. Present 1220 shows the raised arms over the attacker as its
// arm comes back.
TEST(MatchRun, ThePadWalksItsFighterUpToTheOtherWhichGuardsThePunch) {
  RunAlong(WalkAndPunches(), kGuardPresents, kGuardPicture, "guard1220.png");
}

// The punch spawns the effects a character's script puts on its nodes
// (the object-script family's effect at a character), one of each kind: at
// the right arm the glow ribbon with its lightning trail, a lone glow
// ribbon, a lightning trail, an effect trail (whose head emitter and
// path start the hit effects' node-trail sparks) and a streak trail, and at
// the right foot a blade trail. Each is an effect object: a task that
// follows its node through its states and an entry that draws it in the
// scene's view. Present 1212, in the first punch, shows the two glows' caps
// (gold and violet) and the lightning's jagged strands fanning out from the
// fist; they are gone before the guard picture.
TEST(MatchRun, ThePunchSpawnsEveryKindOfEffectAtTheFightersNodes) {
  RunAlong(WalkAndPunches(), kNodeEffectsPresents, kNodeEffectsPicture, "nodeeffects1212.png");
}

// The computer guards only the first attack. The second punch lands: it
// deals more than the other's damage limit, so it knocks it out, and it
// falls. The landed hit starts the hit spark at the contact point
// (template 0 of effect bank 5, which the round's program loaded from the
// fighters' common file when the round began): present 1244 shows its
// particles, drawn by the effect system's particle walk in the scene's
// view, under the second punch's node effects.
TEST(MatchRun, TheSecondPunchKnocksItOutWithAHitSpark) {
  RunAlong(WalkAndPunches(), kKnockOutPresents, kKnockOutPicture, "hitspark1244.png");
}

// The end of the round plays the finish again: the slot data, which has
// recorded the round since both fighters had their figures, puts both back
// as its ring snapshot held them before the guarded punch, with the camera
// (the round's companion program, whose memory the snapshots keep), and
// hands them the recorded input: the computer guards the first punch again,
// the second lands again on the same recorded frame, and present 1280 shows
// the playback's knock-out. The hit spark is made anew (the effects are not
// played back), so its particles fly their own way.
TEST(MatchRun, TheEndOfTheRoundPlaysTheFinishBack) {
  RunAlong(WalkAndPunches(), kReplayPresents, kReplayPicture, "replay1280.png");
}

// The playback is the live round again: 36 presents after the guard picture,
// the playback's frame of the same recorded frame number shows the same
// scene, pixel for pixel.
TEST(MatchRun, ThePlaybackShowsTheGuardAsLivePlayDid) {
  RunAlong(WalkAndPunches(), kReplayedGuardPresents, kReplayedGuardPicture, "guard1220.png",
           kBelowTheDisplay);
}

// The knock-out ends the round: the round check answers the end with side 1
// as the side that lost. The punch was a finishing blow, so the end-of-round
// sequence runs: the screen fades, every task hears of the round's end, the
// end's two sounds play, and the slot data plays the finish back twice from
// its ring before going back to live. Then the round counts against side 1
// and the match goes on (a match is lost at two rounds). Side 0 lost none, so
// the round's program asks the set-up to move on rather than end it: the
// set-up's phase machine (whose GameHeap walk traps on a broken heap) takes
// the next stage, and its selection screen comes up as the first one did.
// Had side 0 lost, the set-up would end and the main loop go back to the
// front end (mode 3).
TEST(MatchRun, TheKnockOutEndsTheRoundAndTheWinnersSetUpMovesOnToTheNextStage) {
  const std::string log =
      RunAlong(WalkAndPunches(), kNextStagePresents, kNextStagePicture, "selection1010.png");
  EXPECT_EQ(log.find("game: main-loop mode 3"), std::string::npos) << log;
}

// The next stage's selection confirms the picks it remembers, and the next
// stage's round starts like the first: the last stage's fighters were
// released when their programs were told to finish, which cleared their
// slots of the actor table, so the round's program waits for the new
// fighters (whose files are already in the cache) before the match display
// takes them. Present 1530 shows the new pair (the computer's side now the
// other fighter) with their bars.
TEST(MatchRun, TheNextStagesRoundStartsWithTheNewFightersAndTheirBars) {
  RunAlong(WalkAndPunches() + title::kNextStage, kNextRoundPresents, kNextRoundPicture,
           "round1530.png");
}

}  // namespace
