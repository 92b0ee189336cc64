// The real program on the synthetic title, as a player starts it: the
// title is built into a fresh folder, the program copied beside it and run
// in a window under a virtual X display, with Vulkan on the software device,
// sound on the dummy driver and the validation layer on. Nothing in the
// process is faked. The run boots, starts every module, runs the start-up
// loader over the disc's files, then the front end's script program, which
// brings up the title screen; after 600 presents the program ends itself.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/fixtures/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPresents = 600, kPictured = 300;
// Generous: the sanitized build on two cores is many times slower than this
// machine's normal build (about 15 s).
constexpr int kWallSeconds = 900;

std::string Read(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The picture against the stored one, channel by channel within the
// renderer's golden tolerance. With TARNWICK_UPDATE_GOLDEN set the picture
// is stored instead.
::testing::AssertionResult MatchesGolden(const fs::path& picture, const fs::path& golden) {
  if (std::getenv("TARNWICK_UPDATE_GOLDEN")) {
    fs::copy_file(picture, golden, fs::copy_options::overwrite_existing);
    return ::testing::AssertionSuccess() << "stored " << golden;
  }
  constexpr int kTolerance = 2;
  int w = 0, h = 0, gw = 0, gh = 0, n = 0;
  stbi_uc* got = stbi_load(picture.c_str(), &w, &h, &n, 4);
  stbi_uc* want = stbi_load(golden.c_str(), &gw, &gh, &n, 4);
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  if (!got || !want) {
    result = ::testing::AssertionFailure() << "cannot read " << picture << " or " << golden;
  } else if (w != gw || h != gh) {
    result = ::testing::AssertionFailure()
             << "size " << w << "x" << h << ", golden " << gw << "x" << gh;
  } else {
    size_t differing = 0;
    for (size_t i = 0; i < size_t{4} * w * h; ++i)
      differing += std::abs(int{got[i]} - int{want[i]}) > kTolerance;
    if (differing != 0)
      result = ::testing::AssertionFailure()
               << differing << " bytes of " << picture << " differ from " << golden;
  }
  stbi_image_free(got);
  stbi_image_free(want);
  return result;
}

TEST(FrontEndRun, BootsToTheTitleScreenAndEndsCleanly) {
  fixtures::ScratchFolder folder;
  ASSERT_EQ(Shell(std::string(TITLE_BUILDER) + " " + (folder / "assets").string()), 0);
  fs::copy_file(TARNWICK_PROGRAM, folder / "tarnwick");
  const fs::path picture = folder / "present300.png", output = folder / "output.txt";

  std::ostringstream command;
  command << "cd " << folder.path() << " && env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy"
          << " VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation TARNWICK_MESSAGE_ANSWER=yes"
          << " TARNWICK_STOP_AFTER_PRESENTS=" << kPresents
          << " TARNWICK_CAPTURE_PRESENT=" << kPictured << " TARNWICK_CAPTURE_FILE=" << picture
          << " timeout -k 10 " << kWallSeconds << " xvfb-run -a ./tarnwick > " << output << " 2>&1";
  EXPECT_EQ(Shell(command.str()), 0) << Read(output);

  const std::string log = Read(folder / "logs" / "tarnwick.log");
  const std::string printed = Read(output);
  EXPECT_NE(log.find("Game: default.xbe"), std::string::npos) << log;
  EXPECT_NE(log.find("scripted run: present 300"), std::string::npos) << log;
  EXPECT_NE(log.find("scripted run: 600 presents made, ending"), std::string::npos) << log;
  EXPECT_NE(log.find("Exit (0)"), std::string::npos) << log;
  for (const char* fault : {"guest trap", "has no recompiled function", "crash report",
                            "exception ", "is not on the disc"})
    EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
  for (const char* message : {"Validation Error", "Validation Warning", "VUID-"})
    EXPECT_EQ(printed.find(message), std::string::npos) << message << "\n" << printed;
  EXPECT_FALSE(fs::exists(folder / "CrashDumps") && !fs::is_empty(folder / "CrashDumps"));
  EXPECT_TRUE(MatchesGolden(picture, fs::path(TITLE_GOLDEN) / "present300.png"));
}

}  // namespace
