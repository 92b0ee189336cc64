// The scene nodes on the second stage: the stage run's route into the
// round, on a title built with --scene-nodes, whose round starts the scene
// nodes' program once both fighters have their figure (scene_nodes.h).

#include <fstream>
#include <functional>
#include <string>

#include "tests/title/match_route.h"
#include "tests/title/picture_pixels.h"
#include "tests/title/whole_run.h"

namespace {

constexpr int kPresents = 1215, kPicture = 1210;

// From the round's first frames the program's model stands at the floor's
// middle, drawn by its own model entry while the scene's view defers the
// second and fourth passes and sorts them by depth: a brown post, by its
// top a yellow arm on a hinge that aims at a point 60 degrees up but is
// held at 30 degrees by its upper limit, the magenta hand at the arm's end
// (placed by the offset kind), and a skinned cyan block whose bone blends
// two halves of its node (shown at the post's top: the title's vertex
// program reads no bone constants, so it takes the post's).
TEST(SceneNodesRun, TheHingeHoldsItsArmAtItsLimitAndTheSkinnedBlockIsDrawn) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << title::kToTheFighter + title::kConfirmTheSecondStage;
  wholerun::Options options{kPresents, kPicture, (folder / "pads.txt").string()};
  options.title_options = "--scene-nodes";
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kPresents);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "scenenodes1210.png"));
  // The arm rises at 30 degrees from the hinge right of the post's top to
  // the hand; aimed without its limit it would rise at 60 degrees, through
  // the rectangle above its middle, where none of it shows.
  const auto yellow = [](int r, int g, int b) { return r > 180 && g > 180 && b < 100; };
  const auto magenta = [](int r, int g, int b) { return r > 180 && g < 110 && b > 180; };
  const auto cyan = [](int r, int g, int b) { return r < 110 && g > 150 && g < 215 && b > 205; };
  EXPECT_GT(wholerun::MatchingPixels(run.picture, 720, 430, 780, 475, yellow), 150u);
  EXPECT_EQ(wholerun::MatchingPixels(run.picture, 700, 370, 750, 425, yellow), 0u);
  EXPECT_GT(wholerun::MatchingPixels(run.picture, 770, 395, 840, 460, magenta), 150u);
  // The skinned block at the post's top.
  EXPECT_GT(wholerun::MatchingPixels(run.picture, 600, 450, 680, 520, cyan), 300u);
}

// The scene nodes' and the model checks' models are in the second stage's
// scene file alone: a round on the first stage starts neither program, so
// neither asks the disc for a file it does not hold.
TEST(SceneNodesRun, ARoundOnTheFirstStageAsksForNoFileTheDiscLacks) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << title::kToTheFighter + title::kConfirm;
  wholerun::Options options{kPresents, 0, (folder / "pads.txt").string()};
  options.title_options = "--scene-nodes --model-checks";
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kPresents);
  EXPECT_NE(run.log.find("game: main-loop mode 6"), std::string::npos) << run.log;
}

}  // namespace
