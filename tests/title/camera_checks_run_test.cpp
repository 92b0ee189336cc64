// The camera checks (title_builder --camera-checks) along the match route
// into the first stage's round: the camera's program, once the combatant
// camera has its combatants, turns on the record's distance-driven field of
// view and a slow orbit of the fighters, works the script's vector commands
// on the record's eye and target, prints the record and makes the view
// off-centre for a frame.
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/title/golden_compare.h"
#include "tests/title/match_route.h"
#include "tests/title/whole_run.h"

namespace {

// The match run's round picture is present 1090 of the same route.
constexpr int kPresents = 1132, kOrbitPicture = 1130, kRoundPicture = 1090;

// Present 1090 is the match run's picture of the round's start framed
// otherwise: the camera has begun to orbit the fighters (the far edge of
// the floor leans a little and the left fighter stands nearer), its field
// of view following the eye's distance from the target. By present 1130
// the orbit has carried the eye some 14 degrees further round: the floor's
// far corner shows on the left, the right fighter stands nearer than the
// left. (The frame after the checks, with the view off-centre at its own
// perspective's extents, is not pictured.)
TEST(CameraChecksRun, TheCombatantCameraOrbitsWithAFieldOfViewThatFollowsItsDistance) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << std::string(title::kToTheFighter) + title::kConfirm;
  wholerun::Options options{kPresents, kOrbitPicture, (folder / "pads.txt").string()};
  options.title_options = "--camera-checks";
  options.more_captures = {kRoundPicture};
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kPresents);
  ASSERT_EQ(run.more_pictures.size(), 1u);
  // Compared, never stored: the match run keeps that picture.
  const wholerun::GoldenDifference plain = wholerun::CompareWithGolden(
      run.more_pictures[0], std::filesystem::path(TITLE_GOLDEN) / "round1090.png", 0);
  EXPECT_EQ(plain.problem, "");
  EXPECT_GT(plain.differing, 20000u);
  EXPECT_TRUE(wholerun::MatchesGolden(run.more_pictures[0], "camerachecks1090.png"));
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "camerachecks1130.png"));
}

}  // namespace
