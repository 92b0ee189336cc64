// Main-loop mode nine's own programs, on a title whose front end sets the
// debug level: from the main menu's options entry, the left trigger alone
// held with A chooses the two option screens and then the direct match.
// Back at the main menu, both triggers held with X and A choose the
// viewer's option screen and then the viewer, whose pages the run steps
// through.
#include <fstream>
#include <initializer_list>
#include <string>

#include "tests/title/match_route.h"
#include "tests/title/whole_run.h"

namespace {

// Presses of `button` from `frame` on, six frames apart; the frame after
// the last.
int Presses(std::string& script, int frame, const char* button, int count) {
  for (int i = 0; i < count; ++i, frame += 6) {
    script += std::to_string(frame) + " 0 " + button + "\n";
    script += std::to_string(frame + 3) + " 0\n";
  }
  return frame;
}

// Up at 930 wraps the main menu's cursor to the options entry; A at 960
// with the left trigger alone held chooses sub-mode 0.
std::string ToTheOptionScreens() {
  return std::string(title::kThroughTheStartUp) + R"(930 0 up
933 0
945 0 lefttrigger
960 0 a lefttrigger
963 0 lefttrigger
975 0
)";
}

// The per-port screen comes up with port 1's fighter on the last identity
// (17) and port 2's on 11: right twice wraps port 1 to the first fighter,
// down six times reaches port 2's and right nine times wraps it to the
// second. Start confirms. The general screen comes up with the scene at 4:
// left three times gives the first stage. Items 3, 5 and 6 then each step
// once round all their values (their last values print through the
// procedure's inner entry points) and back; start confirms and the direct
// match starts.
std::string ThroughTheScreens() {
  std::string s;
  int f = Presses(s, 1000, "right", 2);
  f = Presses(s, f, "down", 6);
  f = Presses(s, f, "right", 9);
  Presses(s, f + 6, "start", 1);
  f = Presses(s, 1130, "left", 3);
  f = Presses(s, f, "down", 2);
  f = Presses(s, f, "right", 7);
  f = Presses(s, f, "down", 2);
  f = Presses(s, f, "right", 4);
  f = Presses(s, f, "down", 1);
  f = Presses(s, f, "right", 8);
  Presses(s, f + 6, "start", 1);
  return s;
}

// Holds of `buttons` (several, space-separated) from `frame` for three
// frames, with `held` kept held from six frames before to six after.
int Press(std::string& script, int frame, const std::string& buttons, const std::string& held) {
  script += std::to_string(frame - 6) + " 0 " + held + "\n";
  script += std::to_string(frame) + " 0 " + buttons + " " + held + "\n";
  script += std::to_string(frame + 3) + " 0 " + held + "\n";
  script += std::to_string(frame + 6) + " 0\n";
  return frame + 12;
}

// Start at 1420 pauses the direct match with its diagnostic pause menu
// (the menu's cursor follows the left stick only, which the pads here do
// not move); start with white held leaves the match: the main loop goes
// back to the front end.
constexpr int kPauseTheMatch = 1420, kQuitTheMatch = 1450;
std::string OutOfTheMatch() {
  std::string s;
  Presses(s, kPauseTheMatch, "start", 1);
  Press(s, kQuitTheMatch, "start", "white");
  return s;
}

// Back on the title screen, start at 1500 cuts its intro short and start
// at 1540 runs the save flow; the main menu comes up with its cursor on
// the options entry it left from. Both triggers and X held with A at 1980
// choose the viewer's option screen, which start at 2040 confirms: the
// viewer runs with its option words' model, on page 0.
constexpr char kToTheViewer[] = R"(1500 0 start
1503 0
1540 0 start
1543 0
1955 0 lefttrigger righttrigger x
1980 0 a lefttrigger righttrigger x
1983 0 lefttrigger righttrigger x
1995 0
2040 0 start
2043 0
)";
// Down (on the pad) at 2090 turns to page 1, the node page, on its first
// item: the stick to the left wraps the model from the first live
// instance (one the direct match left) to the last, the viewer's own,
// and turns the camera to its first node; the stick down moves to the
// node item, the stick to the right steps to
// the model's second node (its head) and Y hides it; the stick down
// twice more reaches the head's first value, which the stick to the right
// steps up. Down at 2185 turns to the motion page, where B pauses the
// model's motion; down again at 2210 to the item page, at 2250 to the
// resource page, which dumps the first set of the first cached texture
// group, and at 2290 to the model placement, where the stick to the right
// moves the model along x. Right (on the pad) from 2332 steps the camera
// through its orbit, pan (with the stick to the right), move and lens
// modes. Start at 2360 pauses the viewer and start with white held at 2390
// quits it: the main loop goes back to the front end.
constexpr char kThroughThePages[] = R"(2090 0 down
2093 0
2105 0 stickleft
2108 0
2120 0 stickdown
2123 0
2130 0 stickright
2133 0
2145 0 y
2148 0
2162 0 stickdown
2165 0
2168 0 stickdown
2171 0
2174 0 stickright
2178 0
2185 0 down
2188 0
2195 0 b
2198 0
2210 0 down
2213 0
2250 0 down
2253 0
2290 0 down
2293 0
2300 0 stickright
2304 0
2332 0 right
2334 0
2340 0 right
2342 0 stickright
2346 0 right
2348 0
2354 0 right
2356 0
2360 0 start
2363 0
2380 0 white
2390 0 white start
2393 0 white
2400 0
)";
constexpr int kNodePage = 2160, kPlacement = 2330;

constexpr int kPresents = 2420;

// In order, each after the one before.
bool InOrder(const std::string& log, std::initializer_list<const char*> lines) {
  size_t at = 0;
  for (const char* line : lines) {
    at = log.find(line, at);
    if (at == std::string::npos) return false;
  }
  return true;
}

// Present 1400 shows the direct match's round: the stage, the two fighters
// and their bars. Leaving it through the pause menu ends mode nine. The
// viewer's pages print through the text list, which draws nothing visible
// on this title; what the node page and the model placement do to the
// model shows that they ran: the camera turned to the model and its
// head hidden, then the model moved along x (towards the camera).
TEST(ModeNinePrograms, TheDirectMatchAndTheViewerWithItsPages) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << ToTheOptionScreens() + ThroughTheScreens() +
                                            OutOfTheMatch() + kToTheViewer + kThroughThePages;
  wholerun::Options options{kPresents, 1400, (folder / "pads.txt").string()};
  options.title_options = "--debug-level 1";
  options.more_captures = {kNodePage, kPlacement};
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kPresents);
  EXPECT_TRUE(InOrder(run.log, {"game: main-loop mode 9", "game: main-loop mode 0",
                                "game: main-loop mode 9", "game: main-loop mode 0"}))
      << run.log;
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "directmatch1400.png"));
  ASSERT_EQ(run.more_pictures.size(), 2u);
  EXPECT_TRUE(wholerun::MatchesGolden(run.more_pictures[0], "viewernodepage2160.png"));
  EXPECT_TRUE(wholerun::MatchesGolden(run.more_pictures[1], "viewerplacement2330.png"));
}

}  // namespace
