// The stage tracks (title_builder --stage-tracks) along the stage run's
// route into the second stage's round: the beacon on the left pillar slides
// down it by a value track of the key commands no other track uses, and the round's
// program has applied the stage's value set twice, the second time freeing
// the first's value nodes with their tracks.
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/title/golden_compare.h"
#include "tests/title/match_route.h"
#include "tests/title/whole_run.h"

namespace {

// The stage run keeps its picture of present 1190 of the same route.
constexpr int kPresents = 1192, kRoundPicture = 1190;

// Present 1190 is the stage run's picture of the combatant camera's round
// with the beacon lower on its pillar, its ends standing out of the
// pillar's sides: its track holds it at 2.2 units through the first half of
// each two-second loop (two keys that shift their tangents, a Hermite
// segment between equal keys), then drops it to 1.4 (a key that defers its
// hold to the stream's end, after a segment of no frames), which the hold
// emits once at the stream's end; the loop's finish advances the track once
// more. The rest of the stage plays as it does there, although its value
// set was applied a second time (the second set's value nodes start where
// the first's did).
TEST(StageTracksRun, TheBeaconSlidesByTheDeferredAndTangentShiftingKeys) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt")
      << std::string(title::kToTheFighter) + title::kConfirmTheSecondStage;
  wholerun::Options options{kPresents, kRoundPicture, (folder / "pads.txt").string()};
  options.title_options = "--stage-tracks";
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kPresents);
  // Compared, never stored: the stage run keeps that picture.
  const wholerun::GoldenDifference plain = wholerun::CompareWithGolden(
      run.picture, std::filesystem::path(TITLE_GOLDEN) / "stage1190.png", 0);
  EXPECT_EQ(plain.problem, "");
  EXPECT_GT(plain.differing, 200u);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "stagetracks1190.png"));
}

}  // namespace
