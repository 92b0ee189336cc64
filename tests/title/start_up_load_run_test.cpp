// The real program on the synthetic title, from the title screen into the
// start-up load: a start press opens the save-data flow, which finds no save
// on the fresh hard disk and asks whether to make one; the scripted pad
// answers yes. The flow creates the save, writes the game's block and shows
// its closing notice, where the run ends.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/title/whole_run.h"

namespace {

namespace fs = std::filesystem;

// Start at 250 opens the flow (from present 252); its question is up from
// present 265 and is answered at 800: left chooses yes and start confirms. The save is written by
// present 850; the closing notice lasts until 908.
constexpr char kPadScript[] =
    "pads 2\n"
    "250 0 start\n"
    "253 0\n"
    "800 0 left\n"
    "803 0\n"
    "810 0 start\n"
    "813 0\n";
constexpr int kPresents = 900;
constexpr size_t kSaveImageBytes = 2388;
constexpr char kSaveFile[] = "tarnwick_save00.dat";

std::vector<fs::path> SavedFiles(const fs::path& hdd) {
  std::vector<fs::path> found;
  const fs::path root = hdd / "E" / "UDATA";
  if (!fs::exists(root)) return found;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file() && entry.path().filename() == kSaveFile)
      found.push_back(entry.path());
  return found;
}

TEST(StartUpLoadRun, AFreshHardDiskGetsTheGamesSave) {
  fixtures::ScratchFolder folder;
  std::ofstream(folder / "pads.txt") << kPadScript;
  const wholerun::Result run =
      wholerun::Run(folder, {kPresents, 0, (folder / "pads.txt").string()});
  wholerun::ExpectClean(folder, run, kPresents);
  EXPECT_NE(run.log.find("scripted pads: 2 pads"), std::string::npos) << run.log;
  const std::string& log = run.log;

  // One save game holding one block: the game's image, the flow's fill, and
  // the byte sum of everything before it in the last aligned word.
  const std::vector<fs::path> saves = SavedFiles(folder / "hdd");
  ASSERT_EQ(saves.size(), 1u) << log;
  const std::string block = fixtures::ReadFile(saves[0]);
  ASSERT_GE(block.size(), kSaveImageBytes + 4);
  ASSERT_LE(block.size(), 0x10000u);
  const size_t sum_at = (block.size() & ~size_t{3}) - 4;
  uint32_t sum = 0;
  for (size_t i = 0; i + 4 < block.size(); ++i) sum += static_cast<uint8_t>(block[i]);
  uint32_t stored = 0;
  for (int i = 3; i >= 0; --i) stored = (stored << 8) | static_cast<uint8_t>(block[sum_at + i]);
  EXPECT_EQ(stored, sum);
  for (size_t i = kSaveImageBytes; i < sum_at; ++i)
    ASSERT_EQ(static_cast<uint8_t>(block[i]), 0xFF) << "at " << i;
}

}  // namespace
