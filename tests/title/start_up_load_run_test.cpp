// The real program on the synthetic title, from the title screen into the
// start-up load: a start press opens the save-data flow, which finds no save
// on the fresh hard disk and asks whether to make one; the scripted pad
// answers yes. The flow creates the save, writes the game's block and shows
// its closing notice, where the run ends.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fixtures/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Start at 250 opens the flow (from present 252); its question is up from
// present 265. Pads pass only start during the first 12 seconds after boot,
// so the answer comes at 800 (13 s of paced presents): left chooses yes and
// start confirms. The save is written by present 850; the closing notice
// lasts until 908.
constexpr char kPadScript[] =
    "pads 2\n"
    "250 0 start\n"
    "253 0\n"
    "800 0 left\n"
    "803 0\n"
    "810 0 start\n"
    "813 0\n";
constexpr int kPresents = 900;
constexpr int kWallSeconds = 900;
constexpr size_t kSaveImageBytes = 2388;
constexpr char kSaveFile[] = "tarnwick_save00.dat";

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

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
  ASSERT_EQ(Shell(std::string(TITLE_BUILDER) + " " + (folder / "assets").string()), 0);
  fs::copy_file(TARNWICK_PROGRAM, folder / "tarnwick");
  std::ofstream(folder / "pads.txt") << kPadScript;
  const fs::path output = folder / "output.txt";

  std::ostringstream command;
  command << "cd " << folder.path() << " && env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy"
          << " VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation TARNWICK_MESSAGE_ANSWER=yes"
          << " TARNWICK_PAD_SCRIPT=" << (folder / "pads.txt")
          << " TARNWICK_STOP_AFTER_PRESENTS=" << kPresents << " timeout -k 10 " << kWallSeconds
          << " xvfb-run -a ./tarnwick > " << output << " 2>&1";
  EXPECT_EQ(Shell(command.str()), 0) << Read(output);

  const std::string log = Read(folder / "logs" / "tarnwick.log");
  const std::string printed = Read(output);
  EXPECT_NE(log.find("scripted pads: 2 pads"), std::string::npos) << log;
  EXPECT_NE(log.find("Exit (0)"), std::string::npos) << log;
  for (const char* fault : {"guest trap", "has no recompiled function", "crash report",
                            "exception ", "is not on the disc"})
    EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
  for (const char* message : {"Validation Error", "Validation Warning", "VUID-"})
    EXPECT_EQ(printed.find(message), std::string::npos) << message << "\n" << printed;

  // One save game holding one block: the game's image, the flow's fill, and
  // the byte sum of everything before it in the last aligned word.
  const std::vector<fs::path> saves = SavedFiles(folder / "hdd");
  ASSERT_EQ(saves.size(), 1u) << log;
  const std::string block = Read(saves[0]);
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
