// The title's second stage, steered by scripted pads: the route into the
// match is the match run's, but the stage column's cursor goes down twice,
// past the first stage to the second, whose scene file the round start
// reads; the round's program takes the stage's model from it.
#include <fstream>
#include <string>

#include "tests/title/match_route.h"
#include "tests/title/whole_run.h"

namespace {

// A confirms the fighter; the stage column comes up, down twice moves the
// leader's cursor from the random slot past the first stage to the second,
// and A confirms it (six presents after the match route's confirmation).
constexpr char kSecondStage[] = R"(1012 0 a
1015 0
1030 0 down
1033 0
1036 0 down
1039 0
1042 0 a
1045 0
)";

constexpr int kRoundPresents = 1106, kRoundPicture = 1096;

std::string IntoTheRound() {
  return std::string(title::kToTheFighter) + kSecondStage;
}

wholerun::Result RunAlong(const fixtures::ScratchFolder& folder, const std::string& route,
                          int presents, int picture) {
  std::ofstream(folder / "pads.txt") << route;
  const wholerun::Result run =
      wholerun::Run(folder, {presents, picture, (folder / "pads.txt").string()});
  wholerun::ExpectClean(folder, run, presents);
  return run;
}

// The round's first frames on the second stage: both fighters stand on its
// tiled floor, the pillars and the crate behind them and the far wall
// closing the view, framed by the combatant camera.
TEST(StageRun, TheSecondStagesRoundStartsOnItsTiledFloor) {
  fixtures::ScratchFolder folder;
  const wholerun::Result run = RunAlong(folder, IntoTheRound(), kRoundPresents, kRoundPicture);
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "stage1096.png"));
}

}  // namespace
