// The round with the match display's panels, on a title built with match
// panels: the match route onto the second stage (whose lights are scene
// items), where the round's program makes the display of every meter, marks
// and unmarks the stage's items and gives the stage a view of its first
// light, then draws the display's statistics panels, its pad-input and
// command histories and its prompt line every frame while port 0's fighter
// walks up and punches.
#include <fstream>
#include <string>

#include "tests/title/match_route.h"
#include "tests/title/whole_run.h"

namespace {

// The stage run's way to the second stage, then the match route's walk and
// punches.
const std::string kSecondStage = title::kConfirmTheSecondStage;

constexpr int kPanelsPresents = 1250, kPanelsPicture = 1240;

TEST(MatchPanelsRun, TheRoundDrawsTheDisplaysPanelsAndHistories) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt")
      << std::string(title::kToTheFighter) + kSecondStage + title::kWalkAndPunches;
  wholerun::Options options{kPanelsPresents, kPanelsPicture, (folder / "pads.txt").string()};
  options.title_options = "--match-panels";
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kPanelsPresents);
  EXPECT_NE(run.log.find("game: main-loop mode 6"), std::string::npos) << run.log;
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "matchpanels1240.png"));
}

}  // namespace
