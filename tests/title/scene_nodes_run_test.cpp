// The scene nodes on the second stage: the stage run's route into the
// round, on a title built with --scene-nodes, whose round starts the scene
// nodes' program once both fighters have their figure (scene_nodes.h).
#include <stb_image.h>

#include <fstream>
#include <functional>
#include <string>

#include "tests/title/match_route.h"
#include "tests/title/whole_run.h"

namespace {

constexpr int kPresents = 1215, kPicture = 1210;

// The pixels of the rectangle [x0, x1) by [y0, y1) of a picture whose
// colour passes `test`.
size_t Matching(const std::filesystem::path& picture, int x0, int y0, int x1, int y1,
                const std::function<bool(int, int, int)>& test) {
  int w = 0, h = 0, n = 0;
  stbi_uc* p = stbi_load(picture.c_str(), &w, &h, &n, 3);
  size_t count = 0;
  if (p != nullptr && x1 <= w && y1 <= h) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const stbi_uc* c = p + 3 * (static_cast<size_t>(y) * w + x);
        count += test(c[0], c[1], c[2]);
      }
  } else {
    ADD_FAILURE() << "cannot read " << picture;
  }
  stbi_image_free(p);
  return count;
}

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
  EXPECT_GT(Matching(run.picture, 720, 430, 780, 475, yellow), 150u);
  EXPECT_EQ(Matching(run.picture, 700, 370, 750, 425, yellow), 0u);
  EXPECT_GT(Matching(run.picture, 770, 395, 840, 460, magenta), 150u);
  // The skinned block at the post's top.
  EXPECT_GT(Matching(run.picture, 600, 450, 680, 520, cyan), 300u);
}

}  // namespace
