// The title's attract sequence off the scripted routes: the title screen
// left alone idles into a demo match, which plays until its round ends by
// itself; the front end comes back and, left alone again, starts the next
// demo. A button may end a demo instead; either way the demo must leave
// nothing behind: the title screen, the main menu and the selection screen
// that follow look as they do in a run that never saw a demo, and a stage
// that a demo drew is read again when a later round draws it.
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "tests/title/match_route.h"
#include "tests/title/whole_run.h"

namespace {

// The front end's first title screen starts with main-loop mode 2 at
// present 65; each later one with mode 1 as a demo ends. From that start
// the title screen's intro and idle limit take 423 presents to the demo.
constexpr int kFirstFrontEnd = 65;
// The first demo starts at 488 and its round, left alone, ends at 1733;
// the front end is back there and the second demo starts at 2156.
constexpr int kFirstDemo = 800, kFirstDemoEnds = 1733, kSecondDemo = 2470;

// A pad script's lines from `route` (which starts with its "pads" line),
// every press `by` presents later.
std::string Later(const std::string& route, int by) {
  std::istringstream lines(route);
  std::string line, out;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    const size_t space = line.find(' ');
    out += std::to_string(std::stoi(line.substr(0, space)) + by) + line.substr(space) + "\n";
  }
  return out;
}

// The modes of the run in their order, from the first front end on.
void ExpectModes(const wholerun::Result& run, std::initializer_list<const char*> modes) {
  size_t at = run.log.find("game: main-loop mode 2");
  for (const char* mode : modes) {
    at = at == std::string::npos ? at : run.log.find(mode, at + 1);
    EXPECT_NE(at, std::string::npos) << mode << "\n" << run.log;
  }
}

TEST(DemoCycleRun, TheIdleTitlePlaysADemoToItsEndAndTheNextDemoComesRound) {
  constexpr int kPresents = kSecondDemo + 2;
  // The title screen as it first was, as many presents after the demo's
  // end as present 300 is after the first front end's start.
  constexpr int kTitleAgain = kFirstDemoEnds + 300 - kFirstFrontEnd;
  fixtures::ScratchFolder folder;
  wholerun::Options options{kPresents, kFirstDemo};
  options.more_captures = {kTitleAgain, kSecondDemo};
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kPresents);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "demo800.png"));
  ASSERT_EQ(run.more_pictures.size(), 2u);
  EXPECT_TRUE(wholerun::MatchesGolden(run.more_pictures[0], "present300.png"));
  EXPECT_TRUE(wholerun::MatchesGolden(run.more_pictures[1], "demo_second2470.png"));
  // A demo that ends by itself ends the set-up (mode 3) and comes back to
  // the front end (mode 1); the idle title screen then starts the next.
  ExpectModes(run, {"game: main-loop mode 4", "game: main-loop mode 3", "game: main-loop mode 1",
                    "game: main-loop mode 4"});
}

// The same demo ended by B at 820 (the demo takes no button in its first
// second). The first demo draws the second stage, whose crate script
// answers B by throwing a block of its spare debris set, so the demo ends
// with the block's group alive and its entry linked. (A or start would end
// it too, but a press of either out of play applies the options to the
// set-up, whose time setting would make the next demo's round three times
// as long.) The front end is back at 835, the second demo starts at 1258
// and its round ends by itself at kSecondDemoEnds. From there the match run's
// route plays as it does from the first front end, all of it later by the
// same number of presents, and what it shows is what that route shows: the
// title screen, the main menu, the selection screen. The route confirms the
// second stage, which the first demo drew and the second replaced in the
// file cache: its round reads the stage's file again, and the run must end
// clean with the round under way. (The round itself starts sooner than on
// the route from power-on: the fighters' common files are still in the
// cache from the demos, so its pictures are not that route's.)
TEST(DemoCycleRun, AButtonEndsTheFirstDemoAndTheMenusAfterTheNextLookAsIfNoDemoHadRun) {
  constexpr int kSecondDemoEnds = 2491, kLater = kSecondDemoEnds - kFirstFrontEnd;
  // The title screen just before the route's first press (at 250), as it
  // is at present 300 when no press comes.
  constexpr int kTitle = 240 + kLater, kMainMenu = 929 + kLater, kSelection = 1010 + kLater,
                kPresents = 1106 + kLater;
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt")
      << "pads 2\n820 0 b\n823 0\n"
      << Later(std::string(title::kToTheFighter) + title::kConfirmTheSecondStage, kLater);
  wholerun::Options options{kPresents, kTitle, (folder / "pads.txt").string()};
  options.more_captures = {kMainMenu, kSelection};
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kPresents);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "present300.png"));
  ASSERT_EQ(run.more_pictures.size(), 2u);
  // The main menu's picture is the route's from power-on, which never sees
  // a demo.
  EXPECT_TRUE(wholerun::MatchesGolden(run.more_pictures[0], "mainmenu929.png"));
  EXPECT_TRUE(wholerun::MatchesGolden(run.more_pictures[1], "selection1010.png"));
  // The button leaves the first demo through modes 3 and 1; the second
  // ends by itself the same way; the main menu's versus entry then starts
  // the match mode (6).
  ExpectModes(run, {"game: main-loop mode 4", "game: main-loop mode 3", "game: main-loop mode 1",
                    "game: main-loop mode 4", "game: main-loop mode 3", "game: main-loop mode 1",
                    "game: main-loop mode 6"});
}

}  // namespace
