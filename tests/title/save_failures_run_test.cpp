// The options' save page and the start-up on hard disks whose save cannot
// be used. On a disk that cannot be written (the hard disk's folder of user
// data is a plain file), loading finds no save data and says so until its
// time runs out, and saving finds no save, cannot check the free space to
// make one, and says so until the player confirms. Where the writes cannot
// be journalled, the start-up's new save is created and deleted again. On a
// disk whose save folder has lost its save file, the start-up, the load and
// the save all find the save damaged; the save then writes the file anew.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/title/match_route.h"
#include "tests/title/whole_run.h"

namespace {

namespace fs = std::filesystem;

// The hard disk's folder of the titles' user data.
constexpr char kUserData[] = "hdd/E/UDATA";

// A press of `button` at `present`, held for three presents.
std::string Press(int present, const char* button) {
  return std::to_string(present) + " 0 " + button + "\n" + std::to_string(present + 3) + " 0\n";
}

// From the main menu on its first entry: up wraps to the options entry, A
// chooses it, four downs move the options menu's cursor to the save entry
// and A opens the save page, its cursor on the first item. `at` is the
// present of the first press; the page is up 200 presents later.
std::string ToTheSavePage(int at) {
  std::string pads = Press(at, "up") + Press(at + 30, "a");
  for (int i = 0; i < 4; ++i) pads += Press(at + 110 + 15 * i, "down");
  return pads + Press(at + 180, "a");
}

// The unwritable disk: the hard disk's folder of user data is a plain file,
// so the title's folder cannot be made and the disk's size cannot be asked
// for: the start-up's check of free space fails before it can ask to make a
// save, and start at 810 confirms its error screen. The save page opens
// near 1134. Down to "load" and A at 1180: the load task asks, left and A
// answer yes, and it finds no save data until its time runs out. Down to
// "save now" and A at 1460: the save task finds no save, its check of free
// space fails, and A at 1620 confirms the error screen.
const std::string kUnwritable = std::string("pads 2\n") + Press(250, "start") +
                                Press(810, "start") + ToTheSavePage(930) + Press(1160, "down") +
                                Press(1180, "a") + Press(1220, "left") + Press(1230, "a") +
                                Press(1440, "down") + Press(1460, "a") + Press(1620, "a");
constexpr int kNoSavePicture = 1300, kSaveFailedPicture = 1580, kUnwritablePresents = 1660;

TEST(SaveFailuresRun, AnUnwritableDiskHasNoSaveToLoadAndCannotTakeOne) {
  fixtures::ScratchFolder folder;
  fs::create_directories(folder / fs::path(kUserData).parent_path());
  std::ofstream(folder / kUserData) << "not a folder";
  std::ofstream(folder / "pads.txt") << kUnwritable;
  const wholerun::Result run = wholerun::Run(folder, {.presents = kUnwritablePresents,
                                                      .capture = kSaveFailedPicture,
                                                      .pad_script = (folder / "pads.txt").string(),
                                                      .more_captures = {kNoSavePicture}});
  wholerun::ExpectClean(folder, run, kUnwritablePresents);
  // Still a plain file, so no save was made under it.
  EXPECT_TRUE(fs::is_regular_file(folder / kUserData));
  // The load task's timed screen over the page: no save data.
  ASSERT_EQ(run.more_pictures.size(), 1u);
  EXPECT_TRUE(wholerun::MatchesGolden(run.more_pictures[0], "unwritable_load.png"));
  // The save task's error screen after the failed check, until confirmed.
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "unwritable_save.png"));
}

// The place where the save storage journals its writes on the hard disk is
// a plain file, so no write can be journalled: the start-up's new save is
// created, its write is refused, and the half-made save is deleted again.
// The start-up route answers the question yes at 800 and 810, the error
// screen is up by 980, A at 1000 goes on to the main menu.
constexpr char kJournalPlace[] = "hdd/save-keeper";
constexpr char kTitleFolder[] = "hdd/E/UDATA/54570080";
const std::string kUnjournalled = std::string(title::kThroughTheStartUp) + Press(1000, "a");
constexpr int kUnjournalledPicture = 980, kUnjournalledPresents = 1100;

TEST(SaveFailuresRun, AnUnwritableDiskKeepsNoHalfMadeSave) {
  fixtures::ScratchFolder folder;
  fs::create_directories(folder / "hdd");
  std::ofstream(folder / kJournalPlace) << "not a folder";
  std::ofstream(folder / "pads.txt") << kUnjournalled;
  const wholerun::Result run =
      wholerun::Run(folder, {.presents = kUnjournalledPresents,
                             .capture = kUnjournalledPicture,
                             .pad_script = (folder / "pads.txt").string()});
  wholerun::ExpectClean(folder, run, kUnjournalledPresents);
  EXPECT_TRUE(fs::is_regular_file(folder / kJournalPlace));
  EXPECT_TRUE(wholerun::SavedFiles(folder / "hdd").empty());
  // The create made the save game's folder; the delete took it away again.
  ASSERT_TRUE(fs::is_directory(folder / kTitleFolder));
  EXPECT_TRUE(fs::is_empty(folder / kTitleFolder));
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "unjournalled_save.png"));
}

// The lost save file: the first start makes the save as every route does
// and ends on the main menu. The second start finds the save folder without
// its file: the start-up says the save is damaged and not used, A at 800
// goes on. The save page opens near 1134. Down to "load" and A at 1180: the
// load task asks, left and A answer yes, it finds the save damaged, and A
// at 1330 confirms. Down to "save now" and A at 1380: the save task finds
// the save damaged, asks to overwrite it, left and A answer yes, and the
// save is made anew.
constexpr int kFirstPresents = 920;
const std::string kLostFile = std::string("pads 2\n") + Press(250, "start") + Press(800, "a") +
                              ToTheSavePage(930) + Press(1160, "down") + Press(1180, "a") +
                              Press(1220, "left") + Press(1230, "a") + Press(1330, "a") +
                              Press(1360, "down") + Press(1380, "a") + Press(1460, "left") +
                              Press(1470, "a");
constexpr int kDamagedPicture = 1300, kOverwritePicture = 1440, kSavedPicture = 1560,
              kLostFilePresents = 1600;

// The save file's block is whole: its last aligned word is the byte sum of
// everything before it.
bool BlockIsWhole(const fs::path& file) {
  const std::string block = fixtures::ReadFile(file);
  if (block.size() < 8) return false;
  const size_t sum_at = (block.size() & ~size_t{3}) - 4;
  uint32_t sum = 0, stored = 0;
  for (size_t i = 0; i < sum_at; ++i) sum += static_cast<uint8_t>(block[i]);
  for (int i = 3; i >= 0; --i) stored = (stored << 8) | static_cast<uint8_t>(block[sum_at + i]);
  return stored == sum;
}

TEST(SaveFailuresRun, ASaveFolderThatLostItsFileIsDamagedUntilTheSaveWritesItAnew) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "first.txt") << title::kThroughTheStartUp;
  const wholerun::Result first = wholerun::Run(
      folder, {.presents = kFirstPresents, .pad_script = (folder / "first.txt").string()});
  wholerun::ExpectClean(folder, first, kFirstPresents);
  const std::vector<fs::path> made = wholerun::SavedFiles(folder / "hdd");
  ASSERT_EQ(made.size(), 1u) << first.log;
  fs::remove(made[0]);

  std::ofstream(folder / "pads.txt") << kLostFile;
  const wholerun::Result run =
      wholerun::Run(folder, {.presents = kLostFilePresents,
                             .capture = kSavedPicture,
                             .pad_script = (folder / "pads.txt").string(),
                             .more_captures = {kDamagedPicture, kOverwritePicture}});
  wholerun::ExpectClean(folder, run, kLostFilePresents);
  // The load task's screen for a damaged save, until confirmed; the save
  // task's question whether to overwrite it; its closing notice.
  ASSERT_EQ(run.more_pictures.size(), 2u);
  EXPECT_TRUE(wholerun::MatchesGolden(run.more_pictures[0], "lostsave_load.png"));
  EXPECT_TRUE(wholerun::MatchesGolden(run.more_pictures[1], "lostsave_overwrite.png"));
  EXPECT_TRUE(wholerun::MatchesGolden(run.picture, "lostsave_saved.png"));
  // The save file is back in its folder, whole.
  const std::vector<fs::path> saves = wholerun::SavedFiles(folder / "hdd");
  ASSERT_EQ(saves.size(), 1u) << run.log;
  EXPECT_EQ(saves[0], made[0]);
  EXPECT_TRUE(BlockIsWhole(saves[0]));
}

}  // namespace
