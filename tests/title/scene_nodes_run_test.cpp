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

// From the round's first frames the program's model stands right of the
// floor's middle, drawn by its own model entry while the scene's view
// defers the second and fourth passes and sorts them by depth: a brown
// post, on its top a yellow arm on a hinge that aims at a point 60 degrees
// up but is held at half a radian by its upper limit, the red hand at the
// arm's end (placed by the offset kind), and a skinned cyan block whose
// bone blends two halves of its node, drawn in the frame of its node.
TEST(SceneNodesRun, TheHingeHoldsItsArmAtItsLimitAndTheSkinnedBlockIsDrawn) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << title::kToTheFighter + title::kConfirmTheSecondStage;
  wholerun::Options options{kPresents, kPicture, (folder / "pads.txt").string()};
  options.title_options = "--scene-nodes";
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kPresents);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "scenenodes1210.png"));
  const auto yellow = [](int r, int g, int b) { return r > 180 && g > 180 && b < 100; };
  const auto red = [](int r, int g, int b) { return r > 180 && g < 100 && b < 100; };
  const auto cyan = [](int r, int g, int b) { return r < 100 && g > 150 && b > 180; };
  EXPECT_GT(Matching(run.picture, 0, 0, 1280, 1024, yellow), 50u);
  EXPECT_GT(Matching(run.picture, 0, 0, 1280, 1024, red), 20u);
  EXPECT_GT(Matching(run.picture, 0, 0, 1280, 1024, cyan), 20u);
}

}  // namespace
