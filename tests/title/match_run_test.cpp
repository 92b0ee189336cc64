// The title from its title screen towards a match, steered by scripted
// pads: a start press leaves the title screen (the start-up load flow, then
// the main menu), a second press joins port 1, the set-up prepares a match
// and the main menu hands over to the match mode, which starts the
// selection program.
#include <fstream>

#include "tests/title/whole_run.h"

namespace {

// Guest port 1 is the first scripted pad.
constexpr char kPads[] = R"(pads 2
250 0 start
253 0
300 0 start
303 0
)";

TEST(MatchRun, PadsLeadFromTheTitleScreenIntoTheMatchMode) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << kPads;
  const wholerun::Result run = wholerun::Run(folder, {450, 290, (folder / "pads.txt").string()});
  wholerun::ExpectClean(folder, run, 450);
  const size_t front_end = run.log.find("game: main-loop mode 2");
  const size_t match = run.log.find("game: main-loop mode 6");
  EXPECT_NE(front_end, std::string::npos) << run.log;
  EXPECT_NE(match, std::string::npos) << run.log;
  EXPECT_LT(front_end, match);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "main_menu290.png"));
}

}  // namespace
