// The round extras (title_builder --round-extras) along the stage run's way
// onto the second stage: the spark move at 1111, in a pause of the walk, starts lit lines orbiting
// the shoulder as well; port 0's fighter, which casts a shadow, walks up and
// its first punch breaks the computer's guard, so the clean hit knocks the
// other out; the end of the round plays the finish again, rebuilding the
// stage with the companion.
#include <fstream>
#include <string>

#include "tests/title/match_route.h"
#include "tests/title/whole_run.h"

namespace {

// The match route's walk and punches, the walk broken off for the spark
// move (B with forward would be another move).
constexpr char kInTheRound[] = R"(1100 0 right
1110 0
1111 0 b
1114 0
1115 0 right
1200 0
1205 0 a
1208 0
1235 0 a
1238 0
)";

constexpr int kPresents = 1300, kPicture = 1096;

TEST(RoundExtrasRun, TheGuardGivesWayAndTheFighterCastsAShadow) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt")
      << std::string(title::kToTheFighter) + title::kConfirmTheSecondStage + kInTheRound;
  wholerun::Options options{kPresents, kPicture, (folder / "pads.txt").string()};
  options.title_options = "--round-extras";
  options.more_captures = {1210, 1290};
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kPresents);
  EXPECT_NE(run.log.find("game: main-loop mode 6"), std::string::npos) << run.log;
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "roundextras1096.png"));
  ASSERT_EQ(run.more_pictures.size(), 2u);
  EXPECT_TRUE(wholerun::MatchesGolden(run.more_pictures[0], "roundextras1210.png"));
  EXPECT_TRUE(wholerun::MatchesGolden(run.more_pictures[1], "roundextras1290.png"));
}

}  // namespace
