// The title from its title screen into a match, steered by scripted pads:
// a start press leaves the title screen (the start-up load flow, then the
// main menu), the cursor goes down to the versus entry and a start press
// joins the pad's port, the set-up prepares a match and the main menu hands
// over to the match mode, whose selection program lets the port pick a
// fighter and a stage; the computer takes the other side and the round
// starts.
#include <fstream>
#include <string>

#include "tests/title/whole_run.h"

namespace {

// The first scripted pad sits in guest port 1; its first press makes it
// player 0 (the join by button), so it plays as the set-up's port 0. Start
// at 250 opens the start-up load flow; its question (make a save?) is
// answered at 800 and 810. The flow closes near present 910 and the main
// menu comes up on its first entry. Down at 930 moves to the versus entry,
// start at 960 joins: the match mode starts the selection screen, where the
// port's cursor starts on the fighter it remembers (the last item, hidden
// in the title). Down twice passes the random slot to the first fighter.
constexpr char kToTheFighter[] = R"(pads 2
250 0 start
253 0
800 0 left
803 0
810 0 start
813 0
930 0 down
933 0
960 0 start
963 0
1000 0 down
1003 0
1006 0 down
1009 0
)";
// A confirms the fighter and makes the port the leader; the computer's side
// is chosen for it. Then the stage column comes up: down moves the leader's
// cursor from the random slot to the stage and A confirms it. The set-up
// starts the round: the fighters' objects (they wait for their files, then
// run their frames), the round's program with the camera and the match
// display; the stage and both fighters go through the scene's view, but the
// camera gives the view no direction yet, so the round's picture holds only
// the match display: the selection screen is gone.
constexpr char kConfirm[] = R"(1012 0 a
1015 0
1030 0 down
1033 0
1036 0 a
1039 0
)";
constexpr int kSelectionPresents = 1012, kSelectionPicture = 1010;
constexpr int kRoundPresents = 1100, kRoundPicture = 1090;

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

TEST(MatchRun, AConfirmedFighterStartsTheRound) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << kToTheFighter << kConfirm;
  const wholerun::Result run =
      wholerun::Run(folder, {kRoundPresents, kRoundPicture, (folder / "pads.txt").string()});
  wholerun::ExpectClean(folder, run, kRoundPresents);
  ExpectMatchMode(run);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "round1090.png"));
}

}  // namespace
