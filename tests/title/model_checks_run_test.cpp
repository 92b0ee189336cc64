// The model checks on the second stage: the stage run's route into the
// round, on a title built with --model-checks, whose round starts the
// model checks' program once both fighters have their figure
// (model_checks.h).

#include <fstream>
#include <functional>
#include <string>

#include "tests/title/match_route.h"
#include "tests/title/picture_pixels.h"
#include "tests/title/whole_run.h"

namespace {

// The stage run's way to the second stage: A confirms the fighter, down
// twice moves the cursor past the first stage to the second, A confirms it.
const std::string kSecondStage = title::kConfirmTheSecondStage;

// After the combatant camera's picture, B with left plays the effect-object
// move, whose crate set-up probes the ground below the crate.
constexpr char kEffectObjectMove[] = R"(1214 0 b left
1217 0
)";

constexpr int kPresents = 1246, kPicture = 1210, kEarlierPicture = 1120, kBurstPicture = 1240;

// From the round's first frames the checks' program plays its one-off
// commands (a second figure of the first fighter takes its pose and a
// player of its own, which starts, copies, looks up and prints motions;
// the stage's render setting goes on an entry of its own; a spot light
// fills the match record's last light slot; the lamp comes with its
// specular lights, on two light entries, and its camera becomes the
// effects' camera; a light item's view and a skinned block come and go)
// and then, every frame, tests a sphere and a bare line at the first
// fighter's hips against a box interior and a solid box about them, reads
// the contacts and draws the sets' outlines. Present 1120, in the
// introduction's flight, and present 1210, under the combatant camera,
// show the outlines about the left fighter (the box interior in blue, the
// solid box in orange, the sphere in green and the line up through them)
// and the lamp's pale post between the fighters, its green shade left out
// by its entry. Present 1240, after the effect-object move, shows the
// burst before the far wall and the shade on the post; the move's strands
// and billboard, drawn through the lamp's camera, are out of the picture.
TEST(ModelChecksRun, TheChecksProgramDrawsTheShapesAndTheLampOnTheSecondStage) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << title::kToTheFighter + kSecondStage + kEffectObjectMove;
  wholerun::Options options{kPresents, kPicture, (folder / "pads.txt").string()};
  options.title_options = "--model-checks";
  options.more_captures = {kEarlierPicture, kBurstPicture};
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kPresents);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "modelchecks1210.png"));
  // The sphere's green outline about the left fighter's chest and the
  // solid box's orange one about its hips, which only the checks draw.
  const auto green = [](int r, int g, int b) { return g > 180 && r < 120 && b < 120; };
  const auto orange = [](int r, int g, int b) { return r > 200 && g > 90 && g < 170 && b < 110; };
  EXPECT_GT(wholerun::MatchingPixels(run.picture, 270, 390, 410, 530, green), 50u);
  EXPECT_GT(wholerun::MatchingPixels(run.picture, 230, 470, 440, 640, orange), 50u);
  ASSERT_EQ(run.more_pictures.size(), 2u);
  EXPECT_TRUE(wholerun::MatchesGolden(run.more_pictures[0], "modelchecks1120.png"));
  EXPECT_TRUE(wholerun::MatchesGolden(run.more_pictures[1], "modelchecks1240.png"));
}

// In the round (from about present 1070), start pauses at 1100; down twice
// moves to the quit item, start opens its confirmation (on its second
// choice), left moves to the first and start takes it: the match ends and
// with it the checks' program, whose exit handler frees its shape sets and
// destroys its entries, the two light entries among them, which share one
// light set.
constexpr char kPauseAndQuit[] = R"(1100 0 start
1103 0
1115 0 down
1118 0
1125 0 down
1128 0
1135 0 start
1138 0
1145 0 left
1148 0
1155 0 start
1158 0
)";

TEST(ModelChecksRun, QuittingTheRoundEndsTheChecksProgramAndDestroysItsEntries) {
  constexpr int kQuitPresents = 1260;
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << title::kToTheFighter + kSecondStage + kPauseAndQuit;
  wholerun::Options options{kQuitPresents, 0, (folder / "pads.txt").string()};
  options.title_options = "--model-checks";
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kQuitPresents);
  const size_t match = run.log.find("game: main-loop mode 6");
  ASSERT_NE(match, std::string::npos) << run.log;
  EXPECT_NE(run.log.find("game: main-loop mode 3", match), std::string::npos) << run.log;
}

}  // namespace
