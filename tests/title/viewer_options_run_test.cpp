// The viewer as the main loop's sub-mode 3 starts it, with argument 0, on a
// title built with `--viewer-options` (and the debug level the held-button
// route needs): from the main menu's options entry, both triggers and X held
// with A choose the viewer's option screen (its first variant) and then the
// viewer, which loads the model the option words name together with the
// motion file named after it, and, with the option bit the main menu turns
// on, draws its marks. Start pauses the viewer and start with white held
// quits it: the main loop goes back to the front end.
#include <fstream>
#include <string>

#include "tests/title/match_route.h"
#include "tests/title/whole_run.h"

namespace {

// Up at 930 wraps the main menu's cursor to the options entry; the
// triggers and X are held from 945 and A at 960 chooses with them held.
// Start at 1020 confirms the option screen and the viewer starts.
const std::string kToTheViewer = std::string(title::kThroughTheStartUp) + R"(930 0 up
933 0
945 0 lefttrigger righttrigger x
960 0 a lefttrigger righttrigger x
963 0 lefttrigger righttrigger x
975 0
1020 0 start
1023 0
)";
// Start at 1200 pauses the viewer; white is held from 1230 and start
// pressed with it at 1240 quits.
constexpr char kQuitTheViewer[] = R"(1200 0 start
1203 0
1230 0 white
1240 0 white start
1243 0 white
1250 0
)";
constexpr int kPresents = 1320, kViewerPicture = 1150;

TEST(ViewerOptionsRun, TheViewerWithArgumentZeroLoadsTheModelsMotionAndDrawsItsMarks) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << kToTheViewer << kQuitTheViewer;
  wholerun::Options options{kPresents, kViewerPicture, (folder / "pads.txt").string()};
  options.title_options = "--debug-level 1 --viewer-options";
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, kPresents);
  const size_t nine = run.log.find("game: main-loop mode 9");
  ASSERT_NE(nine, std::string::npos) << run.log;
  EXPECT_NE(run.log.find("game: main-loop mode 2", nine), std::string::npos) << run.log;
  // The totem's head at the foot of the starting view: the model was found
  // (a missing model or motion file would have failed the clean run).
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "vieweroptions1150.png"));
}

}  // namespace
