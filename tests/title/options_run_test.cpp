// The options screen, steered by scripted pads, in two runs of the program
// on one hard disk. The first run opens the options from the main menu,
// turns saving on leaving on and saves on the save page (answering the
// overwrite question), steps a volume on the sound page and a value on the
// general page, goes through the records page's views (the usage, the
// breakdown and the matchups pictured), restores the defaults on the
// controller settings, which asks the player to join, steps a button there,
// then leaves the options, which saves the changes. The second run loads
// that save at start-up and opens the general page, which shows the
// changed value.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/title/match_route.h"
#include "tests/title/picture_pixels.h"
#include "tests/title/text_reading.h"
#include "tests/title/whole_run.h"

namespace {

namespace fs = std::filesystem;

// The start-up load flow as the match route takes it: start at 250, the
// flow finds no save and asks to make one, left and start answer yes; the
// main menu comes up near present 910 on its first entry. Up at 930 wraps
// to the options entry (10) and A at 960 chooses it: the options menu opens
// 40 frames later, its cursor on the general entry.
const std::string kToTheOptions = std::string(title::kThroughTheStartUp) + R"(930 0 up
933 0
960 0 a
963 0
)";

// Down four times moves the options menu's cursor to the save entry and A
// at 1110 opens the save page (near 1134): right at 1180 turns saving on
// leaving on, down twice reaches "save now", and A at 1240 starts the save,
// whose overwrite question left and start answer yes (the save takes a new
// snapshot of the options). B at 1480 closes the page. Up twice and A at
// 1590 open the sound page: left at 1660 steps the first volume from 100 to
// 99, B closes the page. Up twice and A at 1800 open the general page:
// right at 1860 steps its first value, the level, from 3 to 4, B closes it.
// The records page and the controller settings follow (below); then B at
// 3200 leaves the options: they changed since the save, so leaving saves
// them, and its overwrite question is answered the same way.
constexpr char kChangeAndSave[] = R"(1040 0 down
1043 0
1055 0 down
1058 0
1070 0 down
1073 0
1085 0 down
1088 0
1110 0 a
1113 0
1180 0 right
1183 0
1210 0 down
1213 0
1225 0 down
1228 0
1240 0 a
1243 0
1320 0 left
1323 0
1330 0 start
1333 0
1480 0 b
1483 0
1550 0 up
1553 0
1565 0 up
1568 0
1590 0 a
1593 0
1660 0 left
1663 0
1690 0 b
1693 0
1760 0 up
1763 0
1775 0 up
1778 0
1800 0 a
1803 0
1860 0 right
1863 0
1890 0 b
1893 0
)";

// Down three times and A at 2020 open the records page on its first view,
// the fourth ranking kind's list; right steps to the wins list and at 2140
// to the usage. Right at 2200 shows the breakdown of subject 1 and its
// subject row: down and right step the subject to 2. Up and right at 2380
// show the matchups, down and right at 2470 step the subject to 3, which
// slides the columns along; B at 2530 closes the page.
constexpr char kRecords[] = R"(1960 0 down
1963 0
1975 0 down
1978 0
1990 0 down
1993 0
2020 0 a
2023 0
2100 0 right
2103 0
2140 0 right
2143 0
2200 0 right
2203 0
2260 0 down
2263 0
2290 0 right
2293 0
2350 0 up
2353 0
2380 0 right
2383 0
2440 0 down
2443 0
2470 0 right
2473 0
2530 0 b
2533 0
)";
// The usage 40 frames after its step; the breakdown of subject 2 and the
// matchups of subject 3 30 frames after the subject's step, the bars and
// the columns in place.
constexpr int kUsagePicture = 2180, kBreakdownPicture = 2320, kMatchupsPicture = 2500;

// Up twice and A at 2665 start the controller settings' program, its
// cursor on the first button. Eight downs reach the defaults item and A at
// 2945 restores them; the settings then ask for the players they take part
// with, and the alert panel waits for player 1 to join: start at 3005.
// Down twice wraps to the first button, right at 3095 steps it, B at 3125
// closes the settings.
constexpr char kController[] = R"(2620 0 up
2623 0
2635 0 up
2638 0
2665 0 a
2668 0
2785 0 down
2788 0
2800 0 down
2803 0
2815 0 down
2818 0
2830 0 down
2833 0
2845 0 down
2848 0
2860 0 down
2863 0
2875 0 down
2878 0
2890 0 down
2893 0
2945 0 a
2948 0
3005 0 start
3008 0
3050 0 down
3053 0
3065 0 down
3068 0
3095 0 right
3098 0
3125 0 b
3128 0
)";

constexpr char kLeave[] = R"(3200 0 b
3203 0
3300 0 left
3303 0
3310 0 start
3313 0
)";
constexpr int kFirstPresents = 3450;
// The general page 24 frames after the step, once the arrow's pulse is over.
constexpr int kGeneralPage = 1800, kChangedPicture = 1884;

// The second run: the save is loaded without a question, so the main menu
// is up by present 600; up and A open the options, A the general page,
// which is pictured as many frames after that A as in the first run.
constexpr char kBackToTheGeneralPage[] = R"(pads 2
250 0 start
253 0
600 0 up
603 0
630 0 a
633 0
720 0 a
723 0
)";
constexpr int kLoadedPicture = 720 + (kChangedPicture - kGeneralPage), kSecondPresents = 820;

// GameOptions B as the save image keeps it: its level word, the first
// volume and the switch that makes leaving the options save.
constexpr size_t kOptionsCopy = 0x90, kLevel = kOptionsCopy + 4, kVolume = kOptionsCopy + 12,
                 kSaveOnLeaving = kOptionsCopy + 28;

int16_t Word16(const std::string& bytes, size_t at) {
  return static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1])
                                                                    << 8);
}

// The main menu's drum leaves while the options are up. Its entries begin
// at the screen's left edge, left of the column where every options page
// and the records rows begin (x 32 of the 640-wide screen, 64 pixels of the
// picture), so nothing may be lit left of that column across the drum's
// rows; its bars lie right of the column, where the general page shows
// nothing between its last row and its help lines.
size_t LitPixels(const fs::path& picture, int x0, int y0, int x1, int y1) {
  return wholerun::MatchingPixels(picture, x0, y0, x1, y1,
                                  [](int r, int g, int b) { return r + g + b > 48; });
}
size_t DrumEntryPixels(const fs::path& picture) {
  return LitPixels(picture, 0, 560, 56, 800);
}
size_t DrumBarPixels(const fs::path& picture) {
  return LitPixels(picture, 400, 632, 880, 745);
}

TEST(OptionsRun, ChangedOptionsAreSavedAndComeBackInTheNextRun) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt")
      << kToTheOptions << kChangeAndSave << kRecords << kController << kLeave;
  wholerun::Options first_run{kFirstPresents, kMatchupsPicture, (folder / "pads.txt").string()};
  first_run.more_captures = {kUsagePicture, kBreakdownPicture};
  const wholerun::Result first = wholerun::Run(folder, first_run);
  wholerun::ExpectClean(folder, first, kFirstPresents);
  EXPECT_TRUE(wholerun::MatchesGolden(first.picture, "records_matchups.png"));
  ASSERT_EQ(first.more_pictures.size(), 2u);
  EXPECT_TRUE(wholerun::MatchesGolden(first.more_pictures[0], "records_usage.png"));
  EXPECT_TRUE(wholerun::MatchesGolden(first.more_pictures[1], "records_breakdown.png"));
  for (const auto& picture : {first.picture, first.more_pictures[0], first.more_pictures[1]})
    EXPECT_EQ(DrumEntryPixels(picture), 0u) << picture;
  // The controller settings asked player 1 to join.
  EXPECT_NE(first.log.find("pads: controller alert (kind 5, value 1)"), std::string::npos)
      << first.log;

  const std::vector<fs::path> saves = wholerun::SavedFiles(folder / "hdd");
  ASSERT_EQ(saves.size(), 1u) << first.log;
  const std::string block = fixtures::ReadFile(saves[0]);
  ASSERT_GT(block.size(), kSaveOnLeaving + 2);
  EXPECT_EQ(Word16(block, kLevel), 4);
  EXPECT_EQ(Word16(block, kVolume), 99);
  EXPECT_EQ(Word16(block, kSaveOnLeaving), 1);

  std::ofstream(folder / "pads2.txt") << kBackToTheGeneralPage;
  const wholerun::Result second =
      wholerun::Run(folder, {kSecondPresents, kLoadedPicture, (folder / "pads2.txt").string()});
  wholerun::ExpectClean(folder, second, kSecondPresents);
  EXPECT_TRUE(wholerun::MatchesGolden(second.picture, "options_general.png"));
  EXPECT_EQ(DrumEntryPixels(second.picture), 0u);
  EXPECT_EQ(DrumBarPixels(second.picture), 0u);
}

// B at 1060 chooses the leave entry and, 24 frames later, leaves the
// options: their list slides off and the main menu's drum fades back in on
// the options entry (pictured at 1140). Down three times then steps the
// drum past the arcade and versus entries to the time attack entry
// (pictured at 1250, once the last move is over).
constexpr char kLeaveForTheMainMenu[] = R"(1060 0 back
1063 0
1200 0 down
1203 0
1212 0 down
1215 0
1224 0 down
1227 0
)";

TEST(OptionsRun, LeavingTheListShowsTheMainMenuThatThePadsThenSteer) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << kToTheOptions << kLeaveForTheMainMenu;
  wholerun::Options options{1260, 1140, (folder / "pads.txt").string()};
  options.more_captures = {1250};
  const wholerun::Result run = wholerun::Run(folder, options);
  wholerun::ExpectClean(folder, run, options.presents);
  ASSERT_EQ(run.more_pictures.size(), 1u);
  // Nothing is left where the list's title and rows stood (the drum lies
  // below them).
  const auto lit = [](int r, int g, int b) { return r + g + b > 96; };
  for (const auto& picture : {run.picture, run.more_pictures[0]})
    EXPECT_EQ(wholerun::MatchingPixels(picture, 0, 0, 1280, 600, lit), 0u) << picture;
  // The drum's middle slot: 20 x 20 white text at the left edge.
  const auto middle = [](const char* text) {
    return wholerun::TextLine{text, 0, 330, 20, 20, 0xFFFFFF};
  };
  EXPECT_TRUE(wholerun::ReadsLine(run.picture, middle("OPTIONS")));
  EXPECT_TRUE(wholerun::ReadsLine(run.more_pictures[0], middle("TIME ATTACK")));
}

}  // namespace
