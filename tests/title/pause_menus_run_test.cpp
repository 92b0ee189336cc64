// A match paused with the settings and the diagnostic pause menus, steered
// by scripted pads. The main menu's watch entry sets set-up mode 4, whose
// match installs the settings pause menu; a title built with a debug level
// gives a versus round the diagnostic pause menu instead of the standard one.
#include <fstream>
#include <string>

#include "tests/title/match_route.h"
#include "tests/title/whole_run.h"

namespace {

// Down six times from the first entry reaches the watch entry (set-up mode
// 4), and start joins. The selection screen steers both sides with the
// player's pad: down twice and A pick the first fighter for the player; the
// other side's cursor starts on row 11 (hidden), nine ups bring it to the
// second fighter and A picks it. Down and A then pick the first stage, and
// the round starts near present 1235.
constexpr char kToTheWatchRound[] = R"(930 0 down
933 0
940 0 down
943 0
950 0 down
953 0
960 0 down
963 0
970 0 down
973 0
980 0 down
983 0
1000 0 start
1003 0
1040 0 down
1043 0
1046 0 down
1049 0
1052 0 a
1055 0
1062 0 up
1065 0
1070 0 up
1073 0
1078 0 up
1081 0
1086 0 up
1089 0
1094 0 up
1097 0
1102 0 up
1105 0
1110 0 up
1113 0
1118 0 up
1121 0
1126 0 up
1129 0
1134 0 a
1137 0
1144 0 down
1147 0
1152 0 a
1155 0
)";

// The settings menu asks for the first player to take part, and the round
// raises the controller alert: start at 1290 joins. Start pauses at 1310
// on the resume item. Down twice reaches the third item, whose switch right
// turns on; down, and right twice steps the next setting to 2. Ten downs
// reach the controller item and A opens the controller settings' program
// over the paused round; once it has come up, B closes it and the menu
// comes back on the same item. B again resumes the round: the settings are
// packed and broadcast. Start pauses it again, twelve downs reach the reset
// item and A resets the settings after the fade.
constexpr char kSettings[] = R"(1290 0 start
1293 0
1310 0 start
1313 0
1320 0 down
1323 0
1330 0 down
1333 0
1340 0 right
1343 0
1350 0 down
1353 0
1360 0 right
1363 0
1370 0 right
1373 0
1390 0 down
1393 0
1400 0 down
1403 0
1410 0 down
1413 0
1420 0 down
1423 0
1430 0 down
1433 0
1440 0 down
1443 0
1450 0 down
1453 0
1460 0 down
1463 0
1470 0 down
1473 0
1480 0 down
1483 0
1490 0 a
1493 0
1700 0 b
1703 0
1760 0 b
1763 0
1800 0 start
1803 0
1810 0 down
1813 0
1820 0 down
1823 0
1830 0 down
1833 0
1840 0 down
1843 0
1850 0 down
1853 0
1860 0 down
1863 0
1870 0 down
1873 0
1880 0 down
1883 0
1890 0 down
1893 0
1900 0 down
1903 0
1910 0 down
1913 0
1920 0 down
1923 0
1930 0 a
1933 0
)";
constexpr int kSettingsPresents = 1990, kMenuPicture = 1380, kSecondPausePicture = 1820;

// In the versus round (near present 1070) start pauses at 1100 with the
// diagnostic menu on its first item; start at 1180 resumes, and four frames
// later the round runs again. Paused again at 1240, the menu's cursor moves
// with the stick: the display options page, where the fourth line's switch
// (the fighters' deferred drawing) goes on, then the game options page,
// where the port steps; each page is left with start.
// Then the heap, task and class walks, and down once more wraps to the
// first item, where start resumes.
constexpr char kDiagnostic[] = R"(1100 0 start
1103 0
1180 0 start
1183 0
1240 0 start
1243 0
1250 0 stickdown
1253 0
1260 0 start
1263 0
1270 0 stickdown
1273 0
1280 0 stickdown
1283 0
1290 0 stickdown
1293 0
1300 0 stickright
1303 0
1330 0 start
1333 0
1340 0 stickdown
1343 0
1350 0 start
1353 0
1360 0 stickright
1363 0
1370 0 start
1373 0
1380 0 stickdown
1383 0
1390 0 start
1393 0
1400 0 stickdown
1403 0
1410 0 start
1413 0
1420 0 stickdown
1423 0
1430 0 start
1433 0
1440 0 stickdown
1443 0
1450 0 start
1453 0
)";
// The same route to the game options page and its port step (1360), then
// down to the port's first value, which right steps (the page stores the
// port's three values back), and start at 1390 leaves the page.
constexpr char kGameOptionsValue[] = R"(1366 0 stickdown
1369 0
1376 0 stickright
1379 0
1390 0 start
1393 0
)";
constexpr int kGameOptionsPresents = 1400;
constexpr int kDiagnosticPresents = 1460, kPausedPicture = 1170, kResumedPicture = 1230,
              kDisplayPagePicture = 1320;

wholerun::Result RunAlong(const fixtures::ScratchFolder& folder, const std::string& route,
                          wholerun::Options options) {
  std::ofstream(folder / "pads.txt") << route;
  options.pad_script = (folder / "pads.txt").string();
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, options.presents);
  return run;
}

TEST(SettingsPauseRun, TheWatchMatchPausesWithTheSettingsMenuAndItsPages) {
  fixtures::ScratchFolder folder;
  wholerun::Options options;
  options.presents = kSettingsPresents;
  options.capture = kMenuPicture;
  options.more_captures = {kSecondPausePicture};
  const wholerun::Result run = RunAlong(
      folder, std::string(title::kThroughTheStartUp) + kToTheWatchRound + kSettings, options);
  // The menu asked for the first player, which the alert panel took in.
  EXPECT_NE(run.log.find("pads: controller alert (kind 5, value 1)"), std::string::npos);
  ASSERT_EQ(run.more_pictures.size(), 1u);
  // Two settings stepped, the fourth item highlighted with its panel; the
  // menu again after the controller settings and a resume, on its first
  // item with that item's text in the panel.
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "settingspause1380.png"));
  EXPECT_TRUE(wholerun::MatchesGolden(run.more_pictures[0], "settingspause1820.png"));
}

TEST(DiagnosticPauseRun, AVersusRoundPausesWithTheDiagnosticMenuAndResumes) {
  fixtures::ScratchFolder folder;
  wholerun::Options options;
  options.presents = kDiagnosticPresents;
  options.capture = kPausedPicture;
  options.more_captures = {kResumedPicture, kDisplayPagePicture};
  options.title_options = "--debug-level 1";
  const wholerun::Result run =
      RunAlong(folder, std::string(title::kToTheFighter) + title::kConfirm + kDiagnostic, options);
  ASSERT_EQ(run.more_pictures.size(), 2u);
  // Paused: the status line goes and the standard menu's lines are not
  // drawn (the diagnostic menu prints through the text list). Resumed: the
  // round and its status line again.
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "diagnosticpause1170.png"));
  EXPECT_TRUE(wholerun::MatchesGolden(run.more_pictures[0], "diagnosticresumed1230.png"));
  // The display options page over the paused round, its deferred-drawing
  // switch on (its lines, like the menu's, go to the text list, which this
  // picture does not show).
  EXPECT_TRUE(wholerun::MatchesGolden(run.more_pictures[1], "diagnosticdisplaypage1320.png"));
}

// The same route to the display options page (start at 1260), whose first
// line's screen value right steps twice and left once: each step applies
// the present-parameter block the value names (the title's one display
// mode), and start at 1300 leaves the page.
constexpr char kScreenValue[] = R"(1270 0 stickright
1273 0
1280 0 stickright
1283 0
1290 0 stickleft
1293 0
1300 0 start
1303 0
)";
constexpr int kScreenValuePresents = 1320;

// The diagnostic route up to its line `until`, then `then`, on the title
// with a debug level, clean for `presents`.
void RunTheDiagnosticRouteUntil(const char* until, const char* then, int presents) {
  fixtures::ScratchFolder folder;
  wholerun::Options options;
  options.presents = presents;
  options.title_options = "--debug-level 1";
  const std::string diagnostic(kDiagnostic);
  RunAlong(folder,
           std::string(title::kToTheFighter) + title::kConfirm +
               diagnostic.substr(0, diagnostic.find(until)) + then,
           options);
}

TEST(DiagnosticPauseRun, TheDisplayPagesScreenValueAppliesItsPresentBlock) {
  RunTheDiagnosticRouteUntil("1270 0 stickdown", kScreenValue, kScreenValuePresents);
}

TEST(DiagnosticPauseRun, TheGameOptionsPageStoresAPortsValue) {
  RunTheDiagnosticRouteUntil("1370 0 start", kGameOptionsValue, kGameOptionsPresents);
}

}  // namespace
