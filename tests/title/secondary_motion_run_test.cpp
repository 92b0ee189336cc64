// The fighters' node move in a round (the second attack button with
// forward): nodes of the figure with descriptions of their own move by the
// node-program runner's secondary step every frame from then on.
#include <fstream>
#include <string>

#include "tests/title/match_route.h"
#include "tests/title/whole_run.h"

namespace {

// Into the round (it starts near present 1070), then B with right (forward
// for port 0's fighter) at 1100 while the fighters stand apart.
constexpr char kNodeMove[] = R"(1100 0 b right
1103 0
)";
constexpr int kPresents = 1130, kPicture = 1126;

// The move plays the attack's motion and gives port 0's figure secondary
// motion: the left arm swings with the figure's movement, held within its
// turn range and maximum tilt; the right leg, its tip below the floor, is
// in floor contact and leans by it; the left leg follows the right leg; a
// marker node under the hips follows a damped direction. The head's
// program runs every frame too (a jitter and its own angles). Present 1126,
// some six frames after the attack's motion has ended, shows the figure
// standing with its left arm and legs where the secondary step holds them.
TEST(SecondaryMotionRun, TheNodeMoveGivesTheFigureSecondaryMotion) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt")
      << std::string(title::kToTheFighter) + title::kConfirm + kNodeMove;
  const wholerun::Result run =
      wholerun::Run(folder, {kPresents, kPicture, (folder / "pads.txt").string()});
  wholerun::ExpectClean(folder, run, kPresents);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "secondarymotion1126.png"));
}

}  // namespace
