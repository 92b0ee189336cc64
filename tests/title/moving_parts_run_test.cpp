// The second stage with its moving parts (a title built with
// --moving-parts): the stage run's route into the round, on a stage whose
// value set also moves a tumbling block, its satellite and four riders
// along paths of every key-curve kind.

#include <fstream>
#include <string>

#include "tests/title/match_route.h"
#include "tests/title/picture_pixels.h"
#include "tests/title/whole_run.h"

namespace {

// The stage run's choice of the second stage: A confirms the fighter, down
// twice moves the stage column's cursor past the first stage, A confirms.
const std::string kSecondStage = title::kConfirmTheSecondStage;

constexpr int kPresents = 1212, kIntroduction = 1096, kEarlier = 1190, kLater = 1210;

// The stage's value set plays every frame (the round's program refreshes
// the stage). Besides the beacon, the cyan tumbler left of the middle turns
// about x and z, grows and drifts up and to the right, with the white
// satellite riding on it (each frame the satellite takes its angles, scale
// and translation back from its matrix relative to the tumbler's); the
// orange pointer stands at the tumbler and points at the first rider; the
// purple copy, right, takes the tumbler's axes within its limits; the
// yellow twister far right turns and rocks. The riders follow their
// anchor's paths (a polyline in time, and a Bezier curve, a B-spline and a
// cardinal spline by arc length) in the four billboard modes, and the
// camera's field of view follows its distance. Present 1096 pictures them
// from the introduction's camera, 1190 and 1210 from the combatant camera;
// between those two the tumbler, the pointer and the twister have moved, so
// the upper half of the picture differs.
TEST(MovingPartsRun, TheStagesValueSetMovesItsPartsAlongTheirPaths) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << std::string(title::kToTheFighter) + kSecondStage;
  wholerun::Options options{kPresents, kLater, (folder / "pads.txt").string()};
  options.title_options = "--moving-parts";
  options.more_captures = {kIntroduction, kEarlier};
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kPresents);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "movingparts1210.png"));
  ASSERT_EQ(run.more_pictures.size(), 2u);
  EXPECT_TRUE(wholerun::MatchesGolden(run.more_pictures[0], "movingparts1096.png"));
  EXPECT_TRUE(wholerun::MatchesGolden(run.more_pictures[1], "movingparts1190.png"));
  EXPECT_GT(wholerun::DifferingPixels(run.more_pictures[1], run.picture, 0, 0, 1280, 360), 2000u);
}

}  // namespace
