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
constexpr int kPunchPresents = 1220, kPunchPicture = 1216;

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

// Left held walks port 0's fighter up to the other (the state machine's
// walk forward; the character program plays the walk and steps the
// figure), and the combatant camera closes in on the pair. A makes the
// attack selection pick the first attack: the character program gives it
// its strength, its live frames and a sphere at the right hand, the motion
// swings the arm out, the hit exchange finds the hand in the other's hurt
// shapes and applies the hit. The other fighter has no damage to spare (a
// limit of 0): the hit knocks it out, it reels and goes down, knocked back:
// present 1216.
TEST(MatchRun, ThePadWalksItsFighterUpToTheOtherAndAPunchKnocksItOut) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << kToTheFighter << kConfirm << title::kWalkAndPunch;
  const wholerun::Result run =
      wholerun::Run(folder, {kPunchPresents, kPunchPicture, (folder / "pads.txt").string()});
  wholerun::ExpectClean(folder, run, kPunchPresents);
  ExpectMatchMode(run);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "knockout1216.png"));
}

}  // namespace
