// Main-loop mode nine's own programs, on a title whose front end sets the
// debug level: from the main menu's options entry, the left trigger alone
// held with A chooses the two option screens and then the direct match.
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

constexpr int kPresents = 1530;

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
// and their bars. Leaving it through the pause menu ends mode nine.
TEST(ModeNinePrograms, TheOptionScreensLeadIntoTheDirectMatchWhosePauseMenuLeavesIt) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt")
      << ToTheOptionScreens() + ThroughTheScreens() + OutOfTheMatch();
  wholerun::Options options{kPresents, 1400, (folder / "pads.txt").string()};
  options.title_options = "--debug-level 1";
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kPresents);
  EXPECT_TRUE(InOrder(run.log, {"game: main-loop mode 9", "game: main-loop mode 0"})) << run.log;
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "directmatch1400.png"));
}

}  // namespace
