// The title from its title screen into a match, steered by scripted pads:
// a start press leaves the title screen (the start-up load flow, then the
// main menu), the cursor goes down to the two-player entry and a start
// press joins the pad's port, the set-up prepares a match and the main menu
// hands over to the match mode, whose selection program lets the port pick
// a fighter and then a stage.
#include <fstream>

#include "tests/title/whole_run.h"

namespace {

// The first scripted pad sits in guest port 1; its first press makes it
// player 0 (the join by button), so it plays as the set-up's port 0. Start
// at 250 opens the start-up load flow; its question (make a save?) is
// answered at 800 and 810. The flow closes near present 910 and the main
// menu comes up on its first entry. Down at 930 moves to the versus entry,
// start at 960 joins: the match mode starts the selection screen, where the
// port's cursor starts on the fighter it remembers (the last item, hidden
// in the title). Down twice passes the random slot to the first fighter, A
// confirms it and makes the port the leader. The versus join took the
// partner port along as a deciding port, so the screen stays in its port
// state until that port confirms too: the picture shows the first port
// confirmed and the partner still choosing (the down at 1030 finds no
// choosing port to move). The partner's pad cannot confirm yet: with no
// player joined, any button held on player 1's controller makes it player 0
// (the join by button), so its press lands on the first port. The stage
// column comes only after every port has confirmed.
constexpr char kPads[] = R"(pads 2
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
1012 0 a
1015 0
1030 0 down
1033 0
)";
constexpr int kPresents = 1060, kStageColumn = 1050;

TEST(MatchRun, PadsLeadFromTheTitleScreenToTheSelectionScreens) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << kPads;
  const wholerun::Result run =
      wholerun::Run(folder, {kPresents, kStageColumn, (folder / "pads.txt").string()});
  wholerun::ExpectClean(folder, run, kPresents);
  const size_t front_end = run.log.find("game: main-loop mode 2");
  const size_t match = run.log.find("game: main-loop mode 6");
  EXPECT_NE(front_end, std::string::npos) << run.log;
  EXPECT_NE(match, std::string::npos) << run.log;
  EXPECT_LT(front_end, match);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "selection1050.png"));
}

}  // namespace
