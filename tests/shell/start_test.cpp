// The program's start as a user meets it: a child process in a scratch
// program folder with a generated game in "assets", on SDL's offscreen video
// driver, with message boxes answered by the answer variable.
#include <gmock/gmock.h>

#include <csignal>
#include <fstream>
#include <regex>

#include "runtime/cpu/function_map.h"
#include "runtime/kernel/boot/process_end.h"
#include "runtime/platform/handover.h"
#include "runtime/platform/process.h"
#include "tests/fixtures/disc_builder.h"
#include "tests/fixtures/scratch_folder.h"
#include "tests/fixtures/xbe_builder.h"
#include "tests/shell/program_run.h"

namespace {

namespace fs = std::filesystem;
using shelltest::ReadText;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kBootFailed[] = "The game failed to start, see the log in the logs folder.";

fixtures::Bytes Executable(uint32_t entry) {
  fixtures::XbeOptions spec;
  spec.sections = {{".text", fixtures::Bytes(0x40, 0xC3), fixtures::kXbePreload, 0xD0000}};
  spec.entry_offset = entry - 0x11000;
  spec.libraries = {{"XAPILIB"}};
  return fixtures::BuildXbe(spec).bytes;
}

class Start : public ::testing::Test {
 protected:
  void SetUp() override { program_ = shelltest::InstallFixture(folder_ / "bin"); }

  // The game as an unpacked folder in bin/assets.
  void PutGame(uint32_t entry = X86EntryPoint) {
    fixtures::DiscBuilder().File("default.xbe", Executable(entry)).WriteFolder(bin() / "assets");
  }

  shelltest::Outcome Run(const std::vector<std::string>& args = {},
                         std::map<std::string, std::string> env = {}) {
    env.emplace("SDL_VIDEODRIVER", "offscreen");
    env.emplace("SDL_AUDIODRIVER", "dummy");
    env.emplace("TARNWICK_MESSAGE_ANSWER", "yes");
    return shelltest::RunProgram(program_, args, env);
  }

  fs::path bin() const { return folder_ / "bin"; }
  std::string Log(const char* name = "tarnwick.log") { return ReadText(bin() / "logs" / name); }

  fixtures::ScratchFolder folder_;
  fs::path program_;
};

TEST_F(Start, AnotherReleaseBootsOnYesAndTheEntryRunsOnThreadSixteenUntilTheWindowCloses) {
  PutGame();
  const auto outcome = Run();
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  const std::string log = Log();
  const std::string digest =
      std::regex_replace(log, std::regex("[\\s\\S]*sha1 ([0-9a-f]{40})[\\s\\S]*"), "$1");
  EXPECT_EQ(digest.size(), 40u);
  EXPECT_THAT(log, HasSubstr("Game: default.xbe in " + (bin() / "assets").string() + ", sha1 " +
                             digest + ", another release"));
  EXPECT_THAT(outcome.errors, HasSubstr("assets is a different release of the game"));
  // No switches: instance 0, no caption suffix, no splash, so shown at once.
  EXPECT_THAT(log, HasSubstr("fixture: entry: thread 10, caption 'Tarnwick', shown 1"));
  EXPECT_THAT(log, HasSubstr("OS: "));
  EXPECT_THAT(log, EndsWith("Exit (0)\n"));
  EXPECT_TRUE(fs::is_directory(bin() / "hdd"));
}

TEST_F(Start, DecliningAnotherReleaseEndsWithoutAFurtherMessage) {
  PutGame();
  const auto outcome = Run({}, {{"TARNWICK_MESSAGE_ANSWER", "no"}});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_THAT(outcome.errors, HasSubstr("Start it anyway?\n(no)"));
  EXPECT_THAT(outcome.errors, Not(HasSubstr(kBootFailed)));
  EXPECT_THAT(Log(), Not(HasSubstr("fixture:")));
}

TEST_F(Start, NoGameShowsTheMissingGameTextAndEndsWithOne) {
  const auto outcome = Run({}, {{"TARNWICK_MESSAGE_ANSWER", ""}});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_THAT(outcome.errors, HasSubstr("Put the game in the assets folder: its disc image (.iso), "
                                        "or default.xbe with its folders beside it."));
}

TEST_F(Start, ARefusedExecutableTellsTheUserAndEndsWithOne) {
  PutGame(X86EntryPoint + 0x10);
  const auto outcome = Run();
  EXPECT_EQ(outcome.status, 1);
  EXPECT_THAT(outcome.errors, HasSubstr(kBootFailed));
  EXPECT_THAT(Log(), HasSubstr("does not match the recompiled entry"));
}

TEST_F(Start, InstanceSwitchesPickCaptionLogAndHardDiskFolder) {
  PutGame();
  struct Case {
    std::vector<std::string> args;
    const char* log;
    const char* hdd;
    const char* caption;
  };
  const Case cases[] = {
      {{"--instance", "1"}, "tarnwick.log", "hdd", "Tarnwick [1]"},
      {{"--instance", "12"}, "tarnwick-8.log", "hdd8", "Tarnwick [8]"},
      {{"--instance", "-3"}, "tarnwick.log", "hdd", "Tarnwick"},
  };
  for (const Case& c : cases) {
    fs::remove_all(bin() / "logs");
    fs::remove_all(bin() / c.hdd);
    const auto outcome = Run(c.args);
    EXPECT_EQ(outcome.status, 0) << c.args[1] << outcome.errors;
    EXPECT_THAT(Log(c.log), HasSubstr(std::string("caption '") + c.caption + "'")) << c.args[1];
    EXPECT_TRUE(fs::is_directory(bin() / c.hdd)) << c.args[1];
  }
}

TEST_F(Start,
       ASplashKeepsTheWindowHiddenAndARelaunchShowsNoneAndAppendsTheLogAFreshStartTruncates) {
  PutGame();
  // Any picture will do; the window stays hidden until a first frame.
  static const char kBmp[] =
      "BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x20\0\0\0\0\0"
      "\x10\0\0\0\x13\x0b\0\0\x13\x0b\0\0\0\0\0\0\0\0\0\0\xff\x00\x00\xff";
  std::ofstream(bin() / "splash.bmp", std::ios::binary) << std::string(kBmp, sizeof kBmp - 1);
  ASSERT_EQ(Run().status, 0);
  EXPECT_THAT(Log(), HasSubstr("caption 'Tarnwick', shown 0"));

  const auto outcome = Run({"--relaunched"});
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  const std::string log = Log();
  const size_t second = log.find("Relaunched: default.xbe");
  ASSERT_NE(second, std::string::npos);
  EXPECT_NE(log.rfind("shown 0", second), std::string::npos);  // the first run kept
  EXPECT_THAT(log.substr(second), HasSubstr("shown 1"));
  EXPECT_THAT(log.substr(second), Not(HasSubstr("OS: ")));

  // A fresh start truncates the log again.
  ASSERT_EQ(Run().status, 0);
  EXPECT_THAT(Log(), Not(HasSubstr("Relaunched")));
}

TEST_F(Start, AWaitingPredecessorKeepsTheWindowHiddenUntilTheHandoverFinishesOnce) {
  PutGame();
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("TARNWICK_MESSAGE_ANSWER", "yes", 1);
  setenv("TARNWICK_FIXTURE_ENTRY", "handover", 1);
  platform::SuspendedChild child;
  ASSERT_TRUE(
      platform::SpawnSuspended(program_.string(), {program_.string(), "--relaunched"}, child));
  auto waiter = platform::HandoverWaiter::Create(kernel::HandoverEvent(child.pid));
  ASSERT_TRUE(waiter);
  ASSERT_TRUE(platform::Resume(child));
  EXPECT_TRUE(waiter->Wait(child.pid, 30000));
  int status = 0;
  ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string log = Log();
  EXPECT_THAT(log,
              HasSubstr("fixture: entry: thread 10, caption 'Tarnwick', shown 0, handing over 1"));
  EXPECT_THAT(log, HasSubstr("fixture: after frames: thread 10, caption 'Tarnwick', shown 1, "
                             "handing over 0"));
}

TEST_F(Start, F3LogsEveryGuestThreadWithItsHeaderAtTheStacksLevel) {
  PutGame();
  const auto outcome = Run({}, {{"TARNWICK_FIXTURE_ENTRY", "dump"}});
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  const std::string log = Log();
  const size_t header = log.find("] error: thread 10\n");
  ASSERT_NE(header, std::string::npos);
  const size_t next = log.find('\n', header) + 1;
  EXPECT_THAT(log.substr(next, log.find('\n', next) - next), HasSubstr("] error:   eax "));
}

TEST_F(Start, AGuestThreadWritingAnUncommittedPageLeavesACrashReportAndDiesOfTheSignal) {
  PutGame();
  const auto outcome = Run({}, {{"TARNWICK_FIXTURE_ENTRY", "write-fault"}});
  EXPECT_EQ(outcome.signal, SIGSEGV) << outcome.errors;
  const std::string log = Log();
  EXPECT_THAT(log, testing::ContainsRegex("exception C0000005 at 0x[0-9a-f]+ on guest thread 10"));
  EXPECT_THAT(log, testing::ContainsRegex("  write [0-9A-F]+, guest 00001000"));
  // The fixture's entry routine, recorded at the entry point, was running.
  EXPECT_THAT(log, HasSubstr("  routine sub_000DFB81\n"));
  EXPECT_THAT(log, HasSubstr("  eax "));

  std::vector<fs::path> reports;
  for (const auto& e : fs::directory_iterator(bin() / "CrashDumps")) reports.push_back(e.path());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(std::regex_match(reports[0].filename().string(),
                               std::regex(R"(Tarnwick\.\d{4}\.\d\d\.\d\d_\d\d\.\d\d\.\d\d\.dmp)")));
  const std::string report = ReadText(reports[0]);
  EXPECT_THAT(report, HasSubstr("on guest thread 10"));
  EXPECT_THAT(report, HasSubstr(", guest 00001000"));
  EXPECT_THAT(report, HasSubstr("\n  routine sub_000DFB81\n"));
  EXPECT_THAT(report, HasSubstr("\n  eax "));
  EXPECT_THAT(report, HasSubstr("host stack:"));
  EXPECT_THAT(report, HasSubstr("[stack]"));  // from the memory map
}

TEST_F(Start, AnAbortLeavesAReportWithoutGuestLines) {
  PutGame();
  const auto outcome = Run({}, {{"TARNWICK_FIXTURE_ENTRY", "abort"}});
  EXPECT_EQ(outcome.signal, SIGABRT) << outcome.errors;
  EXPECT_THAT(Log(), Not(HasSubstr("exception ")));
  EXPECT_THAT(Log(), HasSubstr("crash report: "));
  EXPECT_TRUE(fs::is_directory(bin() / "CrashDumps"));
  EXPECT_FALSE(fs::is_empty(bin() / "CrashDumps"));
}

}  // namespace
