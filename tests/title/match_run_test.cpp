// The title from its title screen towards a match, steered by scripted
// pads: a start press leaves the title screen (the start-up load flow, then
// the main menu), a second press joins port 1, the set-up prepares a match
// and the main menu hands over to the match mode, which starts the
// selection program.
#include <fstream>

#include "tests/title/whole_run.h"

namespace {

// Guest port 1 is the first scripted pad. Start at 250 opens the start-up
// load flow; pads pass only start during the first 12 seconds after boot,
// so its question (make a save?) is answered at 800 and 810. The flow
// closes near present 910 and the main menu comes up; start at 960 joins
// port 1.
constexpr char kPads[] = R"(pads 2
250 0 start
253 0
800 0 left
803 0
810 0 start
813 0
960 0 start
963 0
)";
constexpr int kPresents = 1100, kMainMenu = 950;

TEST(MatchRun, PadsLeadFromTheTitleScreenIntoTheMatchMode) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << kPads;
  const wholerun::Result run =
      wholerun::Run(folder, {kPresents, kMainMenu, (folder / "pads.txt").string()});
  wholerun::ExpectClean(folder, run, kPresents);
  const size_t front_end = run.log.find("game: main-loop mode 2");
  const size_t match = run.log.find("game: main-loop mode 6");
  EXPECT_NE(front_end, std::string::npos) << run.log;
  EXPECT_NE(match, std::string::npos) << run.log;
  EXPECT_LT(front_end, match);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "main_menu950.png"));
}

}  // namespace
