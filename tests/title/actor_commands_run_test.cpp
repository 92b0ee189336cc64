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
// Then the diagnostic pause menu (the title built with a debug level): down
// twice to the game options page, which start opens; down ten times to its
// deferred lighting switch, right turns it on and left off again.
constexpr char kLightSwitch[] = R"(1215 0 start
1218 0
1226 0 stickdown
1229 0
1236 0 stickdown
1239 0
1246 0 start
1249 0
1256 0 stickdown
1259 0
1266 0 stickdown
1269 0
1276 0 stickdown
1279 0
1286 0 stickdown
1289 0
1296 0 stickdown
1299 0
1306 0 stickdown
1309 0
1316 0 stickdown
1319 0
1326 0 stickdown
1329 0
1336 0 stickdown
1339 0
1346 0 stickdown
1349 0
1356 0 stickright
1359 0
1366 0 stickleft
1369 0
)";
constexpr int kPresents = 1380, kPicture = 1150;

TEST(ActorCommandsRun, TheFightersWorkThroughTheActorCommands) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << std::string(title::kToTheFighter) + kSecondStage + kLightSwitch;
  wholerun::Options options;
  options.presents = kPresents;
  options.capture = kPicture;
  options.pad_script = (folder / "pads.txt").string();
  options.title_options = "--actor-commands --debug-level 1";
  options.more_captures = {1190, 1200, 1210, 1250, 1300, 1350, 1362, 1372};
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kPresents);
  std::filesystem::copy_file(run.picture, "/tmp/f-pic-main.png", std::filesystem::copy_options::overwrite_existing);
  for (size_t i = 0; i < run.more_pictures.size(); ++i)
    std::filesystem::copy_file(run.more_pictures[i], "/tmp/f-pic-" + std::to_string(i) + ".png", std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
