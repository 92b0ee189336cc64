// The model checks on the second stage: the stage run's route into the
// round, on a title built with --model-checks, whose round starts the
// model checks' program once both fighters have their figure
// (model_checks.h).
#include <fstream>
#include <string>

#include "tests/title/match_route.h"
#include "tests/title/whole_run.h"

namespace {

// The stage run's way to the second stage: A confirms the fighter, down
// twice moves the cursor past the first stage to the second, A confirms it.
constexpr char kSecondStage[] = R"(1012 0 a
1015 0
1030 0 down
1033 0
1036 0 down
1039 0
1042 0 a
1045 0
)";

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
// specular lights) and then, every frame, tests a sphere and a bare line
// at the first fighter's hips against a box interior and a solid box about
// them, reads the contacts and draws the sets' outlines. Present 1120, in
// the introduction's flight, and present 1210, under the combatant camera,
// show the outlines about the left fighter and the lamp, a pale post left
// of the floor's middle lit by the lamp's green point light.
TEST(ModelChecksRun, TheChecksProgramDrawsTheShapesAndTheLampOnTheSecondStage) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << title::kToTheFighter + kSecondStage + kEffectObjectMove;
  wholerun::Options options{kPresents, kPicture, (folder / "pads.txt").string()};
  options.title_options = "--model-checks";
  options.more_captures = {kEarlierPicture, kBurstPicture};
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kPresents);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "modelchecks1210.png"));
  ASSERT_EQ(run.more_pictures.size(), 2u);
  EXPECT_TRUE(wholerun::MatchesGolden(run.more_pictures[0], "modelchecks1120.png"));
  EXPECT_TRUE(wholerun::MatchesGolden(run.more_pictures[1], "modelchecks1240.png"));
}

}  // namespace
