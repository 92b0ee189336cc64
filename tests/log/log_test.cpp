// The log's line format, its levels and its file handling.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "runtime/app/log.h"
#include "runtime/platform/stdio_file.h"

namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, not as an error. That is why each test
// that checks for missing text also checks for text that must be there.
std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The process id in the folder's name keeps test processes that run at the same time apart. Tests
// in one process share the name, so SetUp removes what the last one left. The folder is not
// created again here: Init has to make it, missing parents included.
class Log : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("tarnwick-log-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

// The file is read without a Flush, so a line must have reached it when Write returns. Trace and
// warning lines are dropped, errors get a prefix and info lines get none. The pattern's four
// spaces and single digit fit only a time below ten seconds.
TEST_F(Log, LinesCarryTimePrefixAndMessage) {
  logx::Init((dir_ / "logs").string(), "tarnwick", false);
  EXPECT_EQ(logx::Path(), (dir_ / "logs" / "tarnwick.log").string());
  logx::Write(logx::kTrace, "trace %d", 1);
  logx::Write(logx::kWarning, "warning %d", 2);
  logx::Write(logx::kError, "broken %s", "thing");
  logx::Write(logx::kInfo, "hello %d", 4);
  const std::string text = Read(logx::Path());
  EXPECT_THAT(text, ::testing::Not(HasSubstr("trace")));
  EXPECT_THAT(text, ::testing::Not(HasSubstr("warning")));
  EXPECT_TRUE(std::regex_match(
      text, std::regex(R"(\[ {4}\d\.\d{3}\] error: broken thing\n\[ {4}\d\.\d{3}\] hello 4\n)")))
      << text;
}

TEST_F(Log, LongMessagesAreCutAndStillEndTheLine) {
  logx::Init(dir_.string(), "long", false);
  const std::string message(5000, 'x');
  logx::Write(logx::kInfo, "%s", message.c_str());
  const std::string text = Read(logx::Path());
  ASSERT_EQ(text.back(), '\n');
  const size_t start = text.find("] ") + 2;
  // Leaves out the newline and the time. With "[    0.001] " in front, start is 12 and the file
  // has 12 + 4095 + 1 = 4108 bytes, so 4108 - 1 - 12 = 4095 characters of the message remain.
  EXPECT_EQ(text.size() - 1 - start, 4095u);
}

// Windows reads narrow paths in its own code page: the UTF-8 folder must still
// be the one the log is in.
TEST_F(Log, AFolderNamedBeyondAsciiHoldsTheLog) {
  const fs::path folder = dir_ / fs::path(u8"Jos\u00e9 \u30c6\u30b9\u30c8");
  logx::Init(platform::Utf8FromPath(folder), "t", false);
  logx::Write(logx::kInfo, "written");
  logx::Flush();
  EXPECT_EQ(platform::PathFromUtf8(logx::Path()), folder / "t.log");
  // Opened through the fs::path, not through Read, whose narrow string would go through the code
  // page on Windows.
  std::ifstream in(folder / "t.log");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_THAT(text.str(), HasSubstr("written"));
}

// Init's last argument decides what happens to an existing file: true goes on writing to it, false
// moves it to t.log.1 and starts an empty one.
TEST_F(Log, RelaunchAppendsAndAFreshStartTruncates) {
  logx::Init(dir_.string(), "t", false);
  logx::Write(logx::kInfo, "first run");
  logx::Init(dir_.string(), "t", true);
  logx::Write(logx::kInfo, "relaunched");
  std::string text = Read(logx::Path());
  EXPECT_THAT(text, HasSubstr("first run"));
  EXPECT_THAT(text, HasSubstr("relaunched"));
  logx::Init(dir_.string(), "t", false);
  logx::Write(logx::kInfo, "new start");
  text = Read(logx::Path());
  EXPECT_THAT(text, ::testing::Not(HasSubstr("first run")));
  EXPECT_THAT(text, HasSubstr("new start"));
  // The previous run's file is kept once, as t.log.1.
  EXPECT_THAT(Read(logx::Path() + ".1"), HasSubstr("relaunched"));
  // A second fresh start replaces t.log.1 instead of adding another file: the "new start" run
  // moves there and the "relaunched" one is gone.
  logx::Init(dir_.string(), "t", false);
  EXPECT_THAT(Read(logx::Path() + ".1"), HasSubstr("new start"));
  EXPECT_THAT(Read(logx::Path() + ".1"), ::testing::Not(HasSubstr("relaunched")));
}

TEST_F(Log, EachThreadRemembersItsLastWrittenLinesButNotIndentedOnes) {
  logx::Init(dir_.string(), "recent", false);
  for (int i = 0; i < logx::kRecentLines + 2; ++i) logx::Write(logx::kError, "line %d", i);
  logx::Write(logx::kError, "  eax 00000000");  // a report's continuation line
  logx::Write(logx::kTrace, "never written");
  const char* recent[logx::kRecentLines];
  ASSERT_EQ(logx::RecentLines(recent), logx::kRecentLines);
  EXPECT_STREQ(recent[0], ("line " + std::to_string(logx::kRecentLines + 1)).c_str());
  EXPECT_STREQ(recent[logx::kRecentLines - 1], "line 2");
  // A thread that has written nothing gets a count of zero, though this one's memory is full.
  std::thread([] {
    const char* other[logx::kRecentLines];
    EXPECT_EQ(logx::RecentLines(other), 0);
  }).join();
}

// What a crash report shows of the time before the crash: the last lines
// of every thread, as the file has them, oldest first.
TEST_F(Log, TheLastLinesOfEveryThreadAreKeptAsTheFileHasThem) {
  logx::Init(dir_.string(), "last", false);
  for (int i = 0; i < logx::kLastLines; ++i) logx::Write(logx::kInfo, "line %d", i);
  logx::Write(logx::kTrace, "never written");
  std::thread([] {
    logx::Write(logx::kError, "files: \"stage01.dat\" is not on the disc");
  }).join();
  logx::Write(logx::kInfo, "%s", std::string(5000, 'x').c_str());

  static char last[logx::kLastLines][logx::kLastLineSize];
  ASSERT_EQ(logx::LastLines(last), logx::kLastLines);
  const std::string oldest = last[0];
  EXPECT_EQ(oldest.front(), '[');
  EXPECT_THAT(oldest, ::testing::EndsWith("] line 2\n"));
  EXPECT_THAT(std::string(last[logx::kLastLines - 3]),
              ::testing::EndsWith("] line " + std::to_string(logx::kLastLines - 1) + "\n"));
  EXPECT_THAT(std::string(last[logx::kLastLines - 2]),
              ::testing::EndsWith("] error: files: \"stage01.dat\" is not on the disc\n"));
  // A long line is cut, and still ends its line.
  const std::string cut = last[logx::kLastLines - 1];
  // One byte of the entry is left for the terminating zero, and the newline is the last character
  // before it.
  EXPECT_EQ(cut.size(), static_cast<size_t>(logx::kLastLineSize - 1));
  EXPECT_EQ(cut.back(), '\n');
}

TEST_F(Log, WithoutAWritableFolderLinesGoToStandardErrorAlone) {
  fs::create_directories(dir_);
  std::ofstream(dir_ / "file") << "x";  // a file where the folder should be
  // A folder cannot be made below a regular file, so Init is left without a log file. It runs
  // before the capture starts, so the captured text is from Write alone.
  logx::Init((dir_ / "file" / "logs").string(), "t", false);
  ::testing::internal::CaptureStderr();
  logx::Write(logx::kError, "still %s", "logged");
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("error: still logged\n"));
  logx::Flush();
}

// Both Write and Flush must return after EnterCrashMode, and the line must still reach the file. A
// wait without end would show as a test that hangs, not as a failed check.
TEST_F(Log, CrashModeNeverWaitsForever) {
  logx::Init(dir_.string(), "crash", false);
  logx::EnterCrashMode();
  logx::Write(logx::kError, "after the crash");
  logx::Flush();
  EXPECT_THAT(Read(logx::Path()), HasSubstr("error: after the crash"));
}

}  // namespace
