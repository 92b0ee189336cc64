// The options screen, steered by scripted pads, in two runs of the program
// on one hard disk. The first run opens the options from the main menu,
// changes a value on the general page, turns saving on leaving on and saves
// on the save page (answering the overwrite question), then leaves the
// options, which saves again. The second run loads that save at start-up
// and opens the general page, which shows the changed value.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/title/whole_run.h"

namespace {

namespace fs = std::filesystem;

// The start-up load flow as the match route takes it: start at 250, the
// flow finds no save and asks to make one, left and start answer yes; the
// main menu comes up near present 910 on its first entry. Up at 930 wraps
// to the options entry (10) and A at 960 chooses it: the options menu opens
// 40 frames later, its cursor on the general entry.
constexpr char kToTheOptions[] = R"(pads 2
250 0 start
253 0
800 0 left
803 0
810 0 start
813 0
930 0 up
933 0
960 0 a
963 0
)";

// A at 1040 opens the general page (near 1064); right at 1100 steps its
// first value, the level, from 3 to 4; B at 1130 closes the page. Down four
// times moves the menu's cursor to the save entry and A at 1270 opens the
// save page (near 1295): right at 1340 turns saving on leaving on, down
// twice reaches "save now" and A at 1400 starts the save, whose overwrite
// question left and start answer yes. B at 1640 closes the save page, B at
// 1720 leaves the options: the options changed, so leaving saves them too,
// and its overwrite question is answered the same way.
constexpr char kChangeAndSave[] = R"(1040 0 a
1043 0
1100 0 right
1103 0
1130 0 b
1133 0
1200 0 down
1203 0
1215 0 down
1218 0
1230 0 down
1233 0
1245 0 down
1248 0
1270 0 a
1273 0
1340 0 right
1343 0
1370 0 down
1373 0
1385 0 down
1388 0
1400 0 a
1403 0
1480 0 left
1483 0
1490 0 start
1493 0
1640 0 b
1643 0
1720 0 b
1723 0
1800 0 left
1803 0
1810 0 start
1813 0
)";
constexpr int kFirstPresents = 1900;
// The general page 24 frames after the step, once the arrow's pulse is over.
constexpr int kChangedPicture = 1124;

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
constexpr int kLoadedPicture = 720 + (kChangedPicture - 1040), kSecondPresents = 820;

// GameOptions B as the save image keeps it: its level word and the switch
// that makes leaving the options save.
constexpr size_t kOptionsCopy = 0x90, kLevel = kOptionsCopy + 4, kSaveOnLeaving = kOptionsCopy + 28;

std::vector<fs::path> SavedFiles(const fs::path& hdd) {
  std::vector<fs::path> found;
  const fs::path root = hdd / "E" / "UDATA";
  if (!fs::exists(root)) return found;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file() && entry.path().filename() == "tarnwick_save00.dat")
      found.push_back(entry.path());
  return found;
}

int16_t Word16(const std::string& bytes, size_t at) {
  return static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1])
                                                                    << 8);
}

TEST(OptionsRun, ChangedOptionsAreSavedAndComeBackInTheNextRun) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << kToTheOptions << kChangeAndSave;
  const wholerun::Result first =
      wholerun::Run(folder, {kFirstPresents, kChangedPicture, (folder / "pads.txt").string()});
  wholerun::ExpectClean(folder, first, kFirstPresents);
  EXPECT_TRUE(wholerun::MatchesGolden(first.picture, "options_general.png"));

  const std::vector<fs::path> saves = SavedFiles(folder / "hdd");
  ASSERT_EQ(saves.size(), 1u) << first.log;
  const std::string block = fixtures::ReadFile(saves[0]);
  ASSERT_GT(block.size(), kSaveOnLeaving + 2);
  EXPECT_EQ(Word16(block, kLevel), 4);
  EXPECT_EQ(Word16(block, kSaveOnLeaving), 1);

  std::ofstream(folder / "pads2.txt") << kBackToTheGeneralPage;
  const wholerun::Result second =
      wholerun::Run(folder, {kSecondPresents, kLoadedPicture, (folder / "pads2.txt").string()});
  wholerun::ExpectClean(folder, second, kSecondPresents);
  EXPECT_TRUE(wholerun::MatchesGolden(second.picture, "options_general.png"));
}

}  // namespace
