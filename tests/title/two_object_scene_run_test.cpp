// The two-object scene, on a title built with --two-object-scene: the
// match route into the first stage's round, the walk and the punches. The
// knock-out ends the round as in the match run, but its program then asks
// the set-up for the two-object scene in place of the next stage: the
// set-up starts the round's program again, makes port 0's fighter and one
// of the cached identity for the other side, both marked as the scene's,
// and the new round begins on the same stage with the pad's fighter
// playing.
#include <fstream>
#include <string>

#include "tests/title/match_route.h"
#include "tests/title/whole_run.h"

namespace {

constexpr int kScenePresents = 1482, kScenePicture = 1480;

TEST(TwoObjectSceneRun, ARoundsEndStartsTheSetUpsTwoObjectScene) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt")
      << std::string(title::kToTheFighter) + title::kConfirm + title::kWalkAndPunches;
  wholerun::Options options{kScenePresents, kScenePicture, (folder / "pads.txt").string()};
  options.title_options = "--two-object-scene";
  options.more_captures = {1400, 1430, 1450};
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kScenePresents);
  const size_t match = run.log.find("game: main-loop mode 6");
  ASSERT_NE(match, std::string::npos) << run.log;
  // The set-up never ended: the scene is a round of the same match.
  EXPECT_EQ(run.log.find("game: main-loop mode 3", match), std::string::npos) << run.log;
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "twoobjectscene1480.png"));
}

}  // namespace
