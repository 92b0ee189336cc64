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
constexpr int kPunchPresents = 1215, kPunchPicture = 1213;
constexpr int kReplayPresents = 1242, kReplayPicture = 1240;
constexpr int kNextStagePresents = 1402, kNextStagePicture = 1400;

void ExpectMatchMode(const wholerun::Result& run) {
  const size_t front_end = run.log.find("game: main-loop mode 2");
  const size_t match = run.log.find("game: main-loop mode 6");
  EXPECT_NE(front_end, std::string::npos) << run.log;
  EXPECT_NE(match, std::string::npos) << run.log;
  EXPECT_LT(front_end, match);
}

// Into the round, then the walk and the punch.
std::string WalkAndPunch() {
  return std::string(kToTheFighter) + kConfirm + title::kWalkAndPunch;
}

// One whole run along the pad route, to `presents` presents: it ends
// cleanly, in the match mode, and present `picture` matches `golden`. The
// run's log comes back.
std::string RunAlong(const std::string& route, int presents, int picture, const char* golden) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << route;
  const wholerun::Result run =
      wholerun::Run(folder, {presents, picture, (folder / "pads.txt").string()});
  wholerun::ExpectClean(folder, run, presents);
  ExpectMatchMode(run);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, golden));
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

// Left held walks port 0's fighter up to the other (the state machine's
// walk forward; the character program plays the walk and steps the
// figure), and the combatant camera closes in on the pair. A makes the
// attack selection pick the first attack: the character program gives it
// its strength, its live frames and a sphere at the right hand, the motion
// swings the arm out, the hit exchange finds the hand in the other's hurt
// shapes and applies the hit. The punch deals more than the other's damage
// limit: the hit knocks it out, and it reels. The landed hit starts the
// hit spark at the contact point (template 0 of effect bank 5, which the
// round's program loaded from the fighters' common file when the round
// began): present 1213 shows its particles, drawn by the effect system's
// particle walk in the scene's view.
TEST(MatchRun, ThePadWalksItsFighterUpToTheOtherAndAPunchKnocksItOutWithAHitSpark) {
  RunAlong(WalkAndPunch(), kPunchPresents, kPunchPicture, "hitspark1213.png");
}

// The end of the round plays the finish again: the slot data, which has
// recorded the round since both fighters had their figures, puts both back
// as its ring snapshot held them a little before the hit and hands them the
// recorded pads. The punch lands again on the same recorded frame, and
// present 1240 shows the playback's knock-out (through the round's camera,
// which the playback does not put back).
TEST(MatchRun, TheEndOfTheRoundPlaysTheFinishBack) {
  RunAlong(WalkAndPunch(), kReplayPresents, kReplayPicture, "replay1240.png");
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
      RunAlong(WalkAndPunch(), kNextStagePresents, kNextStagePicture, "selection1010.png");
  EXPECT_EQ(log.find("game: main-loop mode 3"), std::string::npos) << log;
}

}  // namespace
