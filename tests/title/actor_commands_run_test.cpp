// A title built with --actor-commands: in a round on the second stage each
// fighter's character program works through the actor command families
// (actor_commands.h), the debug pages and the model entry's draw modes.
#include <fstream>
#include <string>

#include "tests/title/match_route.h"
#include "tests/title/whole_run.h"

namespace {

// The match route with the second stage (down twice in the stage column).
const std::string kSecondStage = title::kConfirmTheSecondStage;
// Six punches: the character programs hold the fighters within reach of
// each other from the start of the round (the computer guards the first).
constexpr char kPunches[] = R"(1205 0 a
1208 0
1235 0 a
1238 0
1290 0 a
1293 0
1340 0 a
1343 0
1390 0 a
1393 0
1440 0 a
1443 0
)";
// Then the diagnostic pause menu (the title built with a debug level): down
// twice to the game options page, which start opens; down ten times to its
// deferred lighting switch, right turns it on and left off again.
constexpr char kLightSwitch[] = R"(1700 0 start
1703 0
1711 0 stickdown
1714 0
1721 0 stickdown
1724 0
1731 0 start
1734 0
1741 0 stickdown
1744 0
1751 0 stickdown
1754 0
1761 0 stickdown
1764 0
1771 0 stickdown
1774 0
1781 0 stickdown
1784 0
1791 0 stickdown
1794 0
1801 0 stickdown
1804 0
1811 0 stickdown
1814 0
1821 0 stickdown
1824 0
1831 0 stickdown
1834 0
1841 0 stickright
1844 0
1851 0 stickleft
1854 0
)";
constexpr int kPresents = 1870, kPicture = 1346;

TEST(ActorCommandsRun, TheFightersWorkThroughTheActorCommands) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt")
      << std::string(title::kToTheFighter) + kSecondStage + kPunches + kLightSwitch;
  wholerun::Options options;
  options.presents = kPresents;
  options.capture = kPicture;
  options.pad_script = (folder / "pads.txt").string();
  options.title_options = "--actor-commands --debug-level 1";
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kPresents);
  EXPECT_EQ(run.log.find("error: scripted pads"), std::string::npos);
  EXPECT_NE(run.log.find("game: main-loop mode 6"), std::string::npos);
  // The fourth punch lands, its defender held in reach.
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "actorcommands1346.png"));
}

// On the first stage, which has no stage object to publish the view, the
// fighters go through the whole schedule (its last commands near present
// 1560) and the round plays on without a fault.
TEST(ActorCommandsRun, TheScheduleRunsThroughOnTheFirstStage) {
  constexpr int kFirstStagePresents = 1700;
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << std::string(title::kToTheFighter) + title::kConfirm;
  wholerun::Options options;
  options.presents = kFirstStagePresents;
  options.pad_script = (folder / "pads.txt").string();
  options.title_options = "--actor-commands";
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kFirstStagePresents);
  EXPECT_NE(run.log.find("game: main-loop mode 6"), std::string::npos);
}

}  // namespace
