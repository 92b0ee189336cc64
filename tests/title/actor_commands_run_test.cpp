// A title built with --actor-commands: in a round on the second stage each
// fighter's character program works through the actor command families
// (actor_commands.h), the debug pages and the model entry's draw modes.
#include <fstream>
#include <string>

#include "tests/title/match_route.h"
#include "tests/title/whole_run.h"

namespace {

// The match route with the second stage (down twice in the stage column).
constexpr char kSecondStage[] = R"(1012 0 a
1015 0
1030 0 down
1033 0
1036 0 down
1039 0
1042 0 a
1045 0
)";
constexpr int kPresents = 1200, kPicture = 1150;

TEST(ActorCommandsRun, TheFightersWorkThroughTheActorCommands) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << std::string(title::kToTheFighter) + kSecondStage;
  wholerun::Options options;
  options.presents = kPresents;
  options.capture = kPicture;
  options.pad_script = (folder / "pads.txt").string();
  options.title_options = "--actor-commands";
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kPresents);
}

}  // namespace
