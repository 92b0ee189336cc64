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
constexpr int kNextStagePresents = 1402, kNextStagePicture = 1400;

void ExpectMatchMode(const wholerun::Result& run) {
  const size_t front_end = run.log.find("game: main-loop mode 2");
  const size_t match = run.log.find("game: main-loop mode 6");
  EXPECT_NE(front_end, std::string::npos) << run.log;
  EXPECT_NE(match, std::string::npos) << run.log;
  EXPECT_LT(front_end, match);
}

TEST(MatchRun, PadsLeadFromTheTitleScreenToTheSelectionScreen) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << kToTheFighter;
  const wholerun::Result run = wholerun::Run(
      folder, {kSelectionPresents, kSelectionPicture, (folder / "pads.txt").string()});
  wholerun::ExpectClean(folder, run, kSelectionPresents);
  ExpectMatchMode(run);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "selection1010.png"));
}

// The round's first frames: both fighters stand on the stage, facing each
// other, framed by the combatant camera; the match display's health bars
// stand at their full length over each side.
TEST(MatchRun, AConfirmedFighterStartsTheRound) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << kToTheFighter << kConfirm;
  const wholerun::Result run =
      wholerun::Run(folder, {kRoundPresents, kRoundPicture, (folder / "pads.txt").string()});
  wholerun::ExpectClean(folder, run, kRoundPresents);
  ExpectMatchMode(run);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "round1090.png"));
}

// Left held walks port 0's fighter up to the other (the state machine's
// walk forward; the character program plays the walk and steps the
// figure), and the combatant camera closes in on the pair. A makes the
// attack selection pick the first attack: the character program gives it
// its strength, its live frames and a sphere at the right hand, the motion
// swings the arm out, the hit exchange finds the hand in the other's hurt
// shapes and applies the hit. The punch deals more than the other's damage
// limit: the hit knocks it out, and it reels: present 1213.
TEST(MatchRun, ThePadWalksItsFighterUpToTheOtherAndAPunchKnocksItOut) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << kToTheFighter << kConfirm << title::kWalkAndPunch;
  const wholerun::Result run =
      wholerun::Run(folder, {kPunchPresents, kPunchPicture, (folder / "pads.txt").string()});
  wholerun::ExpectClean(folder, run, kPunchPresents);
  ExpectMatchMode(run);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "knockout1213.png"));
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
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << kToTheFighter << kConfirm << title::kWalkAndPunch;
  const wholerun::Result run = wholerun::Run(
      folder, {kNextStagePresents, kNextStagePicture, (folder / "pads.txt").string()});
  wholerun::ExpectClean(folder, run, kNextStagePresents);
  ExpectMatchMode(run);
  EXPECT_EQ(run.log.find("game: main-loop mode 3"), std::string::npos) << run.log;
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "selection1010.png"));
}

}  // namespace
