// The title from power-on to its title screen: the run boots, starts every
// module, runs the start-up loader over the disc's files, then the front
// end's script program, which brings up the title screen; with no pad
// pressed it stays there until the program ends itself after 600 presents.
#include "tests/title/whole_run.h"

namespace {

TEST(FrontEndRun, BootsToTheTitleScreenAndEndsCleanly) {
  fixtures::ScratchFolder folder;
  const wholerun::Result run = wholerun::Run(folder, {600, 300, ""});
  wholerun::ExpectClean(folder, run, 600);
  EXPECT_NE(run.log.find("scripted run: present 300"), std::string::npos) << run.log;
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "present300.png"));
}

}  // namespace
