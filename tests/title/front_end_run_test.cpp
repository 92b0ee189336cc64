// The title from power-on to its title screen: the run boots, starts every
// module, runs the start-up loader over the disc's files, then the front
// end's script program, which brings up the title screen. With no pad
// pressed the title screen idles out: the front end leaves for the attract
// sequence, whose movie (which cannot be decoded) is skipped, and the main
// loop goes on through the set-up's clear into the match mode. The program
// ends itself after 700 presents.
#include <initializer_list>
#include <string>

#include "tests/title/whole_run.h"

namespace {

constexpr int kPresents = 700;

TEST(FrontEndRun, BootsToTheTitleScreenIdlesIntoTheAttractAndEndsCleanly) {
  fixtures::ScratchFolder folder;
  const wholerun::Result run = wholerun::Run(folder, {kPresents, 300, ""});
  wholerun::ExpectClean(folder, run, kPresents);
  EXPECT_NE(run.log.find("scripted run: present 300"), std::string::npos) << run.log;
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "present300.png"));
  // The furthest the attract sequence gets on this title: the match mode
  // after the movie and the set-up's clear.
  size_t at = run.log.find("game: main-loop mode 2");
  for (const char* line :
       {"game: main-loop mode 4", "media: no decoder for movies; the movie is skipped",
        "game: main-loop mode 3", "game: main-loop mode 1"}) {
    at = at == std::string::npos ? at : run.log.find(line, at);
    EXPECT_NE(at, std::string::npos) << line << "\n" << run.log;
  }
}

}  // namespace
