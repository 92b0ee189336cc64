// The title from power-on to its title screen: the run boots, starts every
// module, runs the start-up loader over the disc's files, then the front
// end's script program, which brings up the title screen. With no pad
// pressed the title screen idles out into the attract sequence: the demo
// match between two drawn fighters on a drawn stage. A button ends the demo:
// the screen fades and the main loop goes back through the set-up's clear to
// the front end's program. The program ends itself after 1000 presents.
#include <fstream>
#include <initializer_list>
#include <string>

#include "tests/title/whole_run.h"

namespace {

constexpr int kPresents = 1000;
// The demo's fighters stand on the drawn stage at 800; A is pressed at 820
// (the demo takes no button in its first second); the title screen is back
// by 990.
constexpr char kEndTheDemo[] = R"(pads 1
820 0 a
823 0
)";
constexpr int kTitle = 300, kDemo = 800, kBackAtTheTitle = 990;

TEST(FrontEndRun, BootsToTheTitleScreenIdlesIntoTheDemoMatchAndABackEndsIt) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << kEndTheDemo;
  wholerun::Options options{kPresents, kTitle, (folder / "pads.txt").string()};
  options.more_captures = {kDemo, kBackAtTheTitle};
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kPresents);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "present300.png"));
  ASSERT_EQ(run.more_pictures.size(), 2u);
  EXPECT_TRUE(wholerun::MatchesGolden(run.more_pictures[0], "demo800.png"));
  // The title screen is back as it first was: the round's program gave the
  // demo's stage back when it was told to finish, so nothing of it is drawn.
  EXPECT_TRUE(wholerun::MatchesGolden(run.more_pictures[1], "present300.png"));
  // The idle title screen's attract sequence (mode 4) is the demo match;
  // the button leaves it through the set-up's clear (mode 3) to the front
  // end (mode 1).
  size_t at = run.log.find("game: main-loop mode 2");
  for (const char* line :
       {"game: main-loop mode 4", "game: main-loop mode 3", "game: main-loop mode 1"}) {
    at = at == std::string::npos ? at : run.log.find(line, at);
    EXPECT_NE(at, std::string::npos) << line << "\n" << run.log;
  }
}

}  // namespace
