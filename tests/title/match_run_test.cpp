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
constexpr int kWalkPresents = 1180, kWalkPicture = 1177;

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
// other, framed by the combatant camera.
TEST(MatchRun, AConfirmedFighterStartsTheRound) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << kToTheFighter << kConfirm;
  const wholerun::Result run =
      wholerun::Run(folder, {kRoundPresents, kRoundPicture, (folder / "pads.txt").string()});
  wholerun::ExpectClean(folder, run, kRoundPresents);
  ExpectMatchMode(run);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "round1090.png"));
}

// Left held for a second walks port 0's fighter towards the other (the
// state machine's walk forward; the character program plays the walk and
// steps the figure), and the combatant camera closes in on the pair; then A
// makes the attack selection pick the first attack, whose motion swings the
// fighter's right arm out towards the other: present 1177, mid-punch.
TEST(MatchRun, ThePadWalksItsFighterUpToTheOtherAndPunches) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << kToTheFighter << kConfirm << title::kWalkAndPunch;
  const wholerun::Result run =
      wholerun::Run(folder, {kWalkPresents, kWalkPicture, (folder / "pads.txt").string()});
  wholerun::ExpectClean(folder, run, kWalkPresents);
  ExpectMatchMode(run);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "punch1177.png"));
}

}  // namespace
