// Choosing the program for a launch path, the successor's arguments, and a
// real relaunch: this test binary starts a copy of itself as the successor.
#include <gmock/gmock.h>

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "runtime/kernel/boot/process_end.h"
#include "runtime/platform/handover.h"
#include "runtime/platform/process.h"

namespace {

using ::testing::ElementsAre;

TEST(ImageExe, MatchesTheImageNameAtTheEndOfALaunchPath) {
  struct Case {
    const char* path;
    bool matches;
  };
  const Case cases[] = {
      {"\\Device\\CdRom0\\default.xbe", true},
      {"D:\\Default.XBE", true},
      {"default.xbe", true},
      {"x;default.xbe", true},
      {"\\Device\\CdRom0\\xdefault.xbe", false},
      {"D:\\default.xbe2", false},
      {"", false},
  };
  for (const Case& c : cases) {
    const char* exe = kernel::ImageExe(c.path);
    if (c.matches) {
      ASSERT_NE(exe, nullptr) << c.path;
      EXPECT_STREQ(exe, "Tarnwick");
    } else {
      EXPECT_EQ(exe, nullptr) << c.path;
    }
  }
}

TEST(Relaunch, SuccessorArgumentsKeepTheSwitchesAndAddOneRelaunched) {
  EXPECT_THAT(kernel::SuccessorArguments({"/opt/t/tarnwick", "--instance", "2"}),
              ElementsAre("/opt/t/tarnwick", "--instance", "2", "--relaunched"));
  EXPECT_THAT(kernel::SuccessorArguments({"/opt/t/tarnwick", "--relaunched", "--instance", "2"}),
              ElementsAre("/opt/t/tarnwick", "--relaunched", "--instance", "2"));
  EXPECT_EQ(kernel::HandoverEvent(4242), "Local\\TarnwickHandover-4242");
}

bool IsSuccessor() {
  const auto args = platform::OwnArguments();
  return std::find(args.begin(), args.end(), "--relaunched") != args.end();
}

TEST(Relaunch, TheSuccessorStartsAndThePredecessorWaitsForItsSignal) {
  const char* marker = std::getenv("TARNWICK_RELAUNCH_MARKER");
  if (IsSuccessor()) {
    // The successor: record what it was started with, show "frames", release.
    const int handover = platform::OpenHandover(kernel::HandoverEvent(::getpid()));
    std::ofstream out(marker);
    for (const std::string& a : platform::OwnArguments()) out << a << "\n";
    out << (handover >= 0 ? "handover" : "no handover") << "\n";
    out.close();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    platform::SignalHandover(handover);
    ::_exit(0);
  }
  const std::string path =
      ::testing::TempDir() + "tarnwick-relaunch-" + std::to_string(::getpid()) + ".txt";
  ::setenv("TARNWICK_RELAUNCH_MARKER", path.c_str(), 1);
  // The successor gets this binary's own arguments: when those name no test,
  // it would run every test before this one while the predecessor waits.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string self = std::string(info->test_suite_name()) + "." + info->name();
  ::setenv("GTEST_FILTER", self.c_str(), 1);
  EXPECT_EXIT(kernel::Relaunch("Tarnwick"), ::testing::ExitedWithCode(0), "");
  ::unsetenv("GTEST_FILTER");

  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 3u) << "the successor did not run";
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "--relaunched"), 1);
  EXPECT_EQ(lines[lines.size() - 2], "--relaunched");
  EXPECT_EQ(lines.back(), "handover");
  std::remove(path.c_str());
}

}  // namespace
