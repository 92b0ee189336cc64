// The program's start as a user meets it: a child process in a scratch
// program folder with a generated game in "assets", on SDL's offscreen video
// driver, with message boxes answered by the answer variable.
#include <gmock/gmock.h>

#include <csignal>
#include <fstream>
#include <functional>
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
  const std::string log = Log();
  EXPECT_THAT(log, Not(HasSubstr("fixture:")));
  EXPECT_THAT(log, HasSubstr("(no)\n"));
  EXPECT_THAT(log, testing::ContainsRegex("\\] The game was not started.\n\\[ *[0-9.]+\\] Exit "
                                          "\\(1\\)\n$"));
}

// No desktop at all (the video layer finds none): the display is looked
// for before the game, so no question comes first; the message says that,
// not what would fail for want of it, and the log ends as every run's does.
// An empty SDL_VIDEODRIVER asks for no driver, and a DISPLAY nobody answers
// is no display either.
TEST_F(Start, WithoutADisplayTheMessageNamesItBeforeAnyQuestionAndTheLogEndsWithTheExit) {
  PutGame();
  struct Case {
    const char* what;
    bool empty_driver;  // SDL_VIDEODRIVER set, to nothing
    const char* display;
    const char* said;
  };
  const Case cases[] = {
      {"unset", false, "", "no desktop display is set (DISPLAY and WAYLAND_DISPLAY are empty)."},
      {"an empty driver", true, "",
       "no desktop display is set (DISPLAY and WAYLAND_DISPLAY are empty)."},
      {"nobody answers", false, ":4711", "the desktop's display could not be opened ("},
  };
  for (const Case& c : cases) {
    fs::remove_all(bin() / "logs");
    const std::map<std::string, std::string> env = {{"SDL_VIDEODRIVER", ""},
                                                    {"SDL_AUDIODRIVER", "dummy"},
                                                    {"TARNWICK_MESSAGE_ANSWER", ""},
                                                    {"DISPLAY", c.display},
                                                    {"WAYLAND_DISPLAY", ""}};
    const auto outcome =
        c.empty_driver
            ? shelltest::RunProgram("/usr/bin/env", {"SDL_VIDEODRIVER=", program_.string()}, env)
            : shelltest::RunProgram(program_, {}, env);
    EXPECT_EQ(outcome.status, 1) << c.what;
    EXPECT_THAT(outcome.errors,
                HasSubstr(std::string("Tarnwick has no display to open its window on: ") + c.said))
        << c.what;
    EXPECT_THAT(outcome.errors, Not(HasSubstr("Start it anyway?"))) << c.what;
    EXPECT_THAT(outcome.errors, Not(HasSubstr("The renderer could not start"))) << c.what;
    EXPECT_THAT(outcome.errors, Not(HasSubstr("Vulkan"))) << c.what;
    const std::string log = Log();
    EXPECT_THAT(log, HasSubstr("] Desktop: none (no display)\n")) << c.what;
    EXPECT_THAT(log, Not(HasSubstr("Start it anyway?"))) << c.what;
    EXPECT_THAT(log, Not(HasSubstr("fixture:"))) << c.what;
    EXPECT_THAT(log, HasSubstr("] The game was not started.\n")) << c.what;
    EXPECT_THAT(log, EndsWith("] Exit (1)\n")) << c.what;
  }
}

// Nobody can answer without a desktop: the careful answer, and the log
// says that no box could be shown.
TEST_F(Start, WithoutADesktopTheQuestionIsAnsweredNoAndTheLogSaysWhy) {
  PutGame();
  const auto outcome = Run({}, {{"TARNWICK_MESSAGE_ANSWER", ""}, {"DISPLAY", ""}});
  EXPECT_EQ(outcome.status, 1);
  const std::string log = Log();
  EXPECT_THAT(log, HasSubstr("Start it anyway?\n(no)"));
  EXPECT_THAT(log, HasSubstr("no message box could be shown: there is no desktop display"));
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
      {{"--instance", "8"}, "tarnwick-8.log", "hdd8", "Tarnwick [8]"},
      {{"--instance", "0"}, "tarnwick.log", "hdd", "Tarnwick"},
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
  EXPECT_THAT(report, HasSubstr("] error:   routine sub_000DFB81\n"));
  EXPECT_THAT(report, HasSubstr("] error:   eax "));
  EXPECT_THAT(report, HasSubstr("host stack:"));
  EXPECT_THAT(report, HasSubstr("[stack]"));  // from the memory map
  // What led to it, from every thread: the main thread's start and the
  // guest thread's last line, before the crash's own lines.
  const size_t before = report.find("the log before the crash:\n");
  const size_t crash = report.find("\nthe crash:\n");
  ASSERT_NE(before, std::string::npos) << report;
  ASSERT_NE(crash, std::string::npos) << report;
  for (const char* line : {"] Game: default.xbe in ", "] fixture: entry: thread 10"}) {
    const size_t at = report.find(line, before);
    EXPECT_LT(at, crash) << line << "\n" << report;
  }
  EXPECT_GT(report.find("] error: exception C0000005"), crash);
}

TEST_F(Start, AGuestTrapTellsThePlayerItsReasonAndTheReportLeadsWithItThenTheStacks) {
  PutGame();
  const auto outcome = Run({}, {{"TARNWICK_FIXTURE_ENTRY", "trap"}});
  EXPECT_EQ(outcome.signal, SIGTRAP) << outcome.errors;
  const std::regex reason_pattern(
      "indirect call to 000F17F2 has no recompiled function \\(return address [0-9A-F]{8}, esp "
      "[0-9A-F]{8}\\)");
  std::smatch found;
  const std::string log = Log();
  ASSERT_TRUE(std::regex_search(log, found, reason_pattern)) << log;
  const std::string reason = found.str();

  std::vector<fs::path> reports;
  for (const auto& e : fs::directory_iterator(bin() / "CrashDumps")) reports.push_back(e.path());
  ASSERT_EQ(reports.size(), 1u);
  // The player's message: the reason in one line, and where the report is.
  EXPECT_THAT(outcome.errors, HasSubstr("Tarnwick stopped on a fault: " + reason +
                                        "\nin routine sub_000DFB81\n\nThe crash "
                                        "report is " +
                                        reports[0].string()));

  const std::string report = ReadText(reports[0]);
  EXPECT_EQ(report.rfind("reason: " + reason + "\n", 0), 0u) << report.substr(0, 300);
  const size_t registers = report.find("error:   eax ");
  const size_t host = report.find("host stack:");
  ASSERT_NE(registers, std::string::npos);
  ASSERT_NE(host, std::string::npos);
  EXPECT_LT(registers, host);
  EXPECT_THAT(report.substr(registers, 120), testing::ContainsRegex("esp [0-9A-F]{8} ebp"));
  // The guest stack's top words as they are, from esp: the marker the
  // fixture's call pushed first.
  EXPECT_THAT(report.substr(registers),
              testing::ContainsRegex("error:   stack [0-9A-F]{8}: FFFFFFF0"));
  // The host stack is named from the program's own symbols, as a person
  // reads the names.
  const std::string stack = report.substr(host, report.find("memory map:") - host);
  EXPECT_THAT(stack, HasSubstr("x86_trap"));
  EXPECT_THAT(stack, HasSubstr("x86_icall"));
  EXPECT_THAT(stack, HasSubstr("  guest::CallAddress(X86Context&, unsigned int, "));
  EXPECT_THAT(stack, Not(HasSubstr("_ZN")));

  // The next start keeps this run's log as tarnwick.log.1.
  ASSERT_EQ(Run().status, 0);
  EXPECT_THAT(Log(), Not(HasSubstr("indirect call to 000F17F2")));
  EXPECT_THAT(Log("tarnwick.log.1"), HasSubstr(reason));
}

TEST_F(Start, AGuestFaultTellsThePlayerTooAndTheReportLeadsWithTheFault) {
  PutGame();
  const auto outcome = Run({}, {{"TARNWICK_FIXTURE_ENTRY", "write-fault"}});
  EXPECT_EQ(outcome.signal, SIGSEGV) << outcome.errors;
  EXPECT_THAT(outcome.errors,
              testing::ContainsRegex(
                  "Tarnwick stopped on a fault: exception C0000005 at "
                  "0x[0-9a-f]+ on guest thread 10: write [0-9A-F]+, guest 00001000\nin routine "
                  "sub_000DFB81\n\nThe crash report is "));
  std::vector<fs::path> reports;
  for (const auto& e : fs::directory_iterator(bin() / "CrashDumps")) reports.push_back(e.path());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(ReadText(reports[0]).rfind("reason: exception C0000005", 0), 0u);
}

// No routine lives at 0: the box says what happened and where, and leaves
// the log's hint on adding a routine to the log.
TEST_F(Start, ACallThroughANullPointerTellsThePlayerTheFaultAndTheRoutine) {
  PutGame();
  const auto outcome = Run({}, {{"TARNWICK_FIXTURE_ENTRY", "null-call"}});
  EXPECT_EQ(outcome.signal, SIGTRAP) << outcome.errors;
  // Standard error has the log's lines, then the box.
  const size_t box = outcome.errors.find("Tarnwick stopped");
  ASSERT_NE(box, std::string::npos) << outcome.errors;
  EXPECT_THAT(outcome.errors.substr(box),
              testing::StartsWith("Tarnwick stopped on a fault: a call through a null pointer "
                                  "(return address FFFFFFF0)\nin routine sub_000DFB81\n\nThe "
                                  "crash report is "));
  EXPECT_THAT(outcome.errors.substr(box), Not(HasSubstr("rebuild")));
  EXPECT_THAT(Log(), HasSubstr("error: indirect call to 00000000 has no recompiled function"));
  EXPECT_THAT(
      Log(), HasSubstr("error: add 0x0 to [functions] in the image's config/*.toml and rebuild\n"));
  std::vector<fs::path> reports;
  for (const auto& e : fs::directory_iterator(bin() / "CrashDumps")) reports.push_back(e.path());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(ReadText(reports[0])
                .rfind("reason: a call through a null pointer (return address "
                       "FFFFFFF0)\n",
                       0),
            0u);
}

TEST_F(Start, AnAbortLeavesAReportWithoutGuestLines) {
  PutGame();
  const auto outcome = Run({}, {{"TARNWICK_FIXTURE_ENTRY", "abort"}});
  EXPECT_EQ(outcome.signal, SIGABRT) << outcome.errors;
  EXPECT_THAT(outcome.errors, HasSubstr("Tarnwick stopped: fatal signal 6 at "));
  EXPECT_THAT(Log(), Not(HasSubstr("exception ")));
  EXPECT_THAT(Log(), HasSubstr("crash report: "));
  EXPECT_TRUE(fs::is_directory(bin() / "CrashDumps"));
  EXPECT_FALSE(fs::is_empty(bin() / "CrashDumps"));
}

// A crash ends the log as every run does, with the status the process ends
// with as a shell shows it: 128 and the signal it dies of.
TEST_F(Start, ACrashEndsTheLogWithTheExitLineOfItsStatus) {
  PutGame();
  struct Case {
    const char* entry;
    int signal;
  };
  for (const Case& c :
       {Case{"write-fault", SIGSEGV}, Case{"trap", SIGTRAP}, Case{"abort", SIGABRT}}) {
    fs::remove_all(bin() / "CrashDumps");
    const auto outcome = Run({}, {{"TARNWICK_FIXTURE_ENTRY", c.entry}});
    EXPECT_EQ(outcome.signal, c.signal) << c.entry << outcome.errors;
    const std::string log = Log();
    EXPECT_THAT(log, EndsWith("] Exit (" + std::to_string(128 + c.signal) + ")\n")) << c.entry;
    // After the report and the player's box.
    EXPECT_LT(log.find("crash report: "), log.rfind("] Exit (")) << c.entry;
  }
}

// Unusable files beside the game are named with their reasons, in the log
// and in the message; only an executable of the console is asked about.
TEST_F(Start, EachSkippedFileIsNamedWithItsReasonAndOnlyAnExecutableIsAskedAbout) {
  const fs::path assets = bin() / "assets";
  const auto write = [](const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
  };
  const auto image_with = [&](const fs::path& file, const fixtures::Bytes& xbe) {
    fixtures::DiscBuilder().File("default.xbe", xbe).WritePlain(file);
  };
  const auto truncated = [&](const fs::path& file) {
    image_with(file, Executable(X86EntryPoint));
    // Past the volume descriptor, short of the root folder's table.
    fs::resize_file(file, std::min<uintmax_t>(100 * 1024, 0x10000 + 0x800));
  };
  std::string random(200 * 1024, '\0');
  uint32_t seed = 12345;
  for (char& c : random) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 24);
  const std::string text = "MZ this is not an executable of the console\n";

  struct Case {
    const char* what;
    std::function<void()> put;
    const char* skipped;  // the file's name in the message
    const char* reason;
    bool asks;  // a readable executable of another release remains
  };
  const Case cases[] = {
      {"empty", [&] { write(assets / "Game.iso", ""); }, "Game.iso", "no Xbox disc image", false},
      {"truncated", [&] { truncated(assets / "Game.iso"); }, "Game.iso", "", false},
      {"random", [&] { write(assets / "Game.iso", random); }, "Game.iso", "no Xbox disc image",
       false},
      {"image holding no executable",
       [&] { image_with(assets / "Game.iso", fixtures::Bytes(text.begin(), text.end())); },
       "Game.iso", "default.xbe is not a console executable (not an XBE)", false},
      {"folder holding no executable", [&] { write(assets / "default.xbe", text); }, "assets",
       "default.xbe is not a console executable (not an XBE)", false},
      {"two images, one broken",
       [&] {
         write(assets / "A.iso", "");
         image_with(assets / "B.iso", Executable(X86EntryPoint));
       },
       "A.iso", "no Xbox disc image", true},
  };
  for (const Case& c : cases) {
    fs::remove_all(assets);
    fs::create_directories(assets);
    c.put();
    const auto outcome = Run({}, {{"TARNWICK_MESSAGE_ANSWER", "no"}});
    EXPECT_EQ(outcome.status, 1) << c.what;
    const std::string log = Log();
    const std::string line = std::string("game: ") +
                             (std::string(c.skipped) == "assets" ? (assets / "default.xbe").string()
                                                                 : (assets / c.skipped).string()) +
                             ": " + c.reason;
    if (std::string(c.skipped) == "assets") {
      EXPECT_THAT(log, HasSubstr("game: " + assets.string() + ": " + c.reason)) << c.what;
    } else {
      EXPECT_THAT(log, HasSubstr(line)) << c.what;
    }
    if (c.asks) {
      EXPECT_THAT(outcome.errors, HasSubstr("B.iso is a different release")) << c.what;
      continue;
    }
    EXPECT_THAT(outcome.errors, Not(HasSubstr("Start it anyway?"))) << c.what;
    EXPECT_THAT(outcome.errors, HasSubstr("Put the game in the assets folder")) << c.what;
    EXPECT_THAT(outcome.errors, HasSubstr("The assets folder searched: " + assets.string()))
        << c.what;
    EXPECT_THAT(outcome.errors,
                HasSubstr(std::string("Files skipped:\n  ") + c.skipped + ": " + c.reason))
        << c.what;
  }
}

TEST_F(Start, WithoutAnAssetsFolderTheMessageSaysWhereToMakeIt) {
  const auto outcome = Run();
  EXPECT_EQ(outcome.status, 1);
  EXPECT_THAT(outcome.errors, HasSubstr("No assets folder was found. Make one here: " +
                                        (bin() / "assets").string()));
  EXPECT_THAT(Log(), HasSubstr("Put the game in the assets folder"));  // in the log as well
}

TEST_F(Start, SettingsProblemsAreLoggedOneLineEachAndTheFileIsKeptAsItIs) {
  const fs::path file = bin() / "settings.toml";
  struct Case {
    const char* what;
    std::string text;  // empty: settings.toml is a folder, which cannot be read
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"garbage",
       "this = = is not toml\n[[[\n",
       {"settings: " + file.string() + " was not read (line 1, column "}},
      {"unreadable", "", {"settings: " + file.string() + " was not read ("}},
      {"wrong types and names",
       "width = 'wide'\nheight = -1\nrender_scale = 2.5\ndisplay_mode = 3\nrenderer = 5\n"
       "language = [1]\nmenu_language = false\nfullscreen = true\n",
       {"settings: width is not a whole number; it is ignored",
        "settings: height is out of range; it is ignored",
        "settings: render_scale is not a whole number; it is ignored",
        "settings: display_mode is not a text in quotes; it is ignored",
        "settings: renderer is not a text in quotes; it is ignored",
        "settings: language is not a whole number; it is ignored",
        "settings: menu_language is not a text in quotes; it is ignored",
        "settings: fullscreen is not a setting of this program; it is ignored"}},
      {"a mode of another name",
       "display_mode = 'Windowed'\n",
       {"settings: display_mode is not one of \"fullscreen\", \"borderless\", \"windowed\"; it "
        "is ignored"}},
  };
  for (const Case& c : cases) {
    fs::remove_all(file);
    if (c.text.empty()) {
      fs::create_directories(file);
    } else {
      std::ofstream(file, std::ios::binary) << c.text;
    }
    EXPECT_EQ(Run().status, 1) << c.what;
    const std::string log = Log();
    for (const std::string& line : c.lines) {
      const size_t at = log.find(line);
      EXPECT_NE(at, std::string::npos) << c.what << ": " << line;
      EXPECT_EQ(log.find(line, at + 1), std::string::npos) << c.what << ": " << line;
    }
    if (!c.text.empty()) {
      EXPECT_EQ(ReadText(file), c.text) << c.what;
    }
  }
  // A good file, and no file at all, say nothing.
  fs::remove_all(file);
  EXPECT_EQ(Run().status, 1);
  EXPECT_THAT(Log(), Not(HasSubstr("settings: ")));
  std::ofstream(file) << "width = 640\nheight = 480\n";
  EXPECT_EQ(Run().status, 1);
  EXPECT_THAT(Log(), Not(HasSubstr("settings: ")));
}

TEST_F(Start, AWrongCommandLineGetsTheUsageAndStatusTwoBeforeAnythingStarts) {
  PutGame();
  const std::vector<std::vector<std::string>> cases = {
      {"--instance", "99"}, {"--instance", "12"}, {"--instance", "abc"}, {"--instance", "-5"},
      {"--instance"},       {"--fullscreen"},     {"game.iso"},          {"--instance", "3", "-x"},
  };
  for (const auto& args : cases) {
    const auto outcome = Run(args);
    EXPECT_EQ(outcome.status, 2) << args[0];
    EXPECT_THAT(outcome.errors, HasSubstr("Usage: tarnwick [--instance N]")) << args[0];
    EXPECT_FALSE(fs::exists(bin() / "logs")) << args[0];  // nothing started
  }
  EXPECT_THAT(Run({"--instance", "99"}).errors,
              HasSubstr("tarnwick: --instance takes a number from 0 to 8, not '99'"));
  EXPECT_THAT(Run({"--fullscreen"}).errors, HasSubstr("tarnwick: unknown argument '--fullscreen'"));
  // The usage names the README the program came with.
  EXPECT_THAT(Run({"-x"}).errors,
              HasSubstr("How to play: the README.md that came with the program.\n"));
  std::ofstream(bin() / "README.md") << "# Tarnwick\n";
  EXPECT_THAT(Run({"-x"}).errors,
              HasSubstr("How to play: " + (bin() / "README.md").string() + "\n"));
  EXPECT_EQ(Run({"--help"}).status, 0);
  EXPECT_FALSE(fs::exists(bin() / "logs"));
}

// The renderer this build has is the default, the log names it once, and a
// failure to start it says which call failed and where the log is.
TEST_F(Start, TheRendererWordsMatchThisBuild) {
  PutGame();
  const std::map<std::string, std::string> env = {{"TARNWICK_FIXTURE_ENTRY", "renderer"},
                                                  {"SDL_VIDEODRIVER", "dummy"}};
  const auto count = [](const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  auto outcome = Run({}, env);
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  std::string log = Log();
  EXPECT_THAT(log, HasSubstr("  renderer = 'vulkan'\n"));
  EXPECT_EQ(count(log, "gpu: requested Vulkan backend"), 1u);
  EXPECT_THAT(log, Not(HasSubstr("D3D12")));
  EXPECT_THAT(log, Not(HasSubstr("Direct3D")));
  // No Vulkan under the dummy video driver: the message names that cause,
  // and nothing claimed success before.
  EXPECT_THAT(
      outcome.errors,
      HasSubstr("The renderer could not start: no Vulkan driver can show the game window ("));
  EXPECT_THAT(log, Not(HasSubstr("created successfully")));
  EXPECT_THAT(outcome.errors,
              HasSubstr("\nThe log is " + (bin() / "logs" / "tarnwick.log").string() + "."));

  // Direct3D 12 named in the file: the file keeps it, the log says Vulkan
  // runs instead, once.
  const std::string text = "renderer = 'd3d12'\n";
  std::ofstream(bin() / "settings.toml") << text;
  outcome = Run({}, env);
  log = Log();
  EXPECT_EQ(count(log,
                  "gpu: renderer 'd3d12' is not built into this program (Direct3D 12 is "
                  "Windows-only); using Vulkan"),
            1u);
  EXPECT_THAT(log, Not(HasSubstr("falling back")));
  EXPECT_EQ(ReadText(bin() / "settings.toml"), text);
}

TEST_F(Start, AnUnwritableLogsFolderIsNamedAndTheFailureSaysWhereTheLogWent) {
  PutGame(X86EntryPoint + 0x10);  // refused at boot
  std::ofstream(bin() / "logs") << "a file where the folder would be";
  const auto outcome = Run();
  EXPECT_EQ(outcome.status, 1);
  EXPECT_THAT(outcome.errors, HasSubstr("log: " + (bin() / "logs" / "tarnwick.log").string() +
                                        " could not be written; the log goes to standard error "
                                        "only"));
  EXPECT_THAT(outcome.errors,
              HasSubstr("The game failed to start. The log went to standard error only: " +
                        (bin() / "logs").string() + " could not be written."));
  EXPECT_THAT(outcome.errors, Not(HasSubstr(kBootFailed)));
}

// What cannot be written is said once, in one box, with the places and
// what this run loses; the game runs all the same. The places are made
// unwritable in a way root cannot write either: a file where a folder
// must be, a folder where settings.toml must be.
TEST_F(Start, UnwritablePlacesAreToldOnceWithWhatIsNotKeptAndTheGameStillRuns) {
  PutGame();
  const fs::path hdd = bin() / "hdd", settings = bin() / "settings.toml", logs = bin() / "logs";
  struct Case {
    const char* what;
    bool hdd, settings, logs;  // made unwritable
    std::string text;          // empty: no box
  };
  const std::string tail = " will not be kept.\n\nTo keep them, move the program's folder";
  const Case cases[] = {
      {"all three", true, true, true,
       "Tarnwick cannot write to " + hdd.string() + ", " + settings.string() + " or " +
           logs.string() + ", so this run's saved games, settings and log" + tail},
      {"the hard disk", true, false, false,
       "Tarnwick cannot write to " + hdd.string() + ", so this run's saved games" + tail},
      {"nothing", false, false, false, ""},
  };
  for (const Case& c : cases) {
    for (const fs::path& place : {hdd, settings, logs}) fs::remove_all(place);
    if (c.hdd) std::ofstream(hdd) << "a file where the folder would be";
    if (c.settings) fs::create_directories(settings);
    if (c.logs) std::ofstream(logs) << "a file where the folder would be";
    const auto outcome = Run();
    EXPECT_EQ(outcome.status, 0) << c.what << outcome.errors;
    EXPECT_THAT(outcome.errors, HasSubstr("fixture: entry")) << c.what;
    const size_t at = outcome.errors.find("cannot write to ");
    if (c.text.empty()) {
      EXPECT_EQ(at, std::string::npos) << c.what << outcome.errors;
      continue;
    }
    EXPECT_THAT(outcome.errors, HasSubstr("] error: " + c.text)) << c.what;
    EXPECT_EQ(outcome.errors.find("cannot write to ", at + 1), std::string::npos) << c.what;
  }
  // A relaunch has been told by its predecessor.
  std::ofstream(hdd) << "a file where the folder would be";
  EXPECT_THAT(Run({"--relaunched"}).errors, Not(HasSubstr("cannot write to ")));
}

TEST_F(Start, AStopSignalWhileTheGameRunsEndsItCleanly) {
  PutGame();
  for (int signal : {SIGTERM, SIGINT}) {
    fs::remove_all(bin() / "logs");
    const auto outcome =
        shelltest::RunProgramWhile(program_, {},
                                   {{"SDL_VIDEODRIVER", "offscreen"},
                                    {"SDL_AUDIODRIVER", "dummy"},
                                    {"TARNWICK_MESSAGE_ANSWER", "yes"},
                                    {"TARNWICK_FIXTURE_ENTRY", "stay"}},
                                   [&](pid_t pid) {
                                     EXPECT_TRUE(shelltest::WaitFor([&] {
                                       return Log().find("fixture: entry") != std::string::npos;
                                     }));
                                     ::kill(pid, signal);
                                   });
    EXPECT_EQ(outcome.status, 0) << signal << outcome.errors;
    const std::string log = Log();
    EXPECT_THAT(log, HasSubstr("Stopped by signal " + std::to_string(signal) + "\n"));
    EXPECT_THAT(log, EndsWith("Exit (0)\n"));
  }
}

// One copy per log and hard disk: a second copy on the first one's folders
// (instance 1 shares instance 0's) is refused before it writes anything and
// is told how to start beside it; another instance number starts; and a
// copy killed outright leaves nothing that blocks the next start.
TEST_F(Start, ASecondCopyOnTheSameFoldersIsRefusedAndTheFirstOnesLogIsUntouched) {
  PutGame();
  const std::map<std::string, std::string> staying = {{"SDL_VIDEODRIVER", "offscreen"},
                                                      {"SDL_AUDIODRIVER", "dummy"},
                                                      {"TARNWICK_MESSAGE_ANSWER", "yes"},
                                                      {"TARNWICK_FIXTURE_ENTRY", "stay"}};
  const auto started = [&](const char* log) {
    return shelltest::WaitFor([&] { return Log(log).find("fixture: entry") != std::string::npos; });
  };
  const auto first = shelltest::RunProgramWhile(program_, {}, staying, [&](pid_t pid) {
    ASSERT_TRUE(started("tarnwick.log"));
    const std::string before = Log();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"--instance", "1"}}) {
      const auto second = Run(args);
      EXPECT_EQ(second.status, 1) << second.errors;
      EXPECT_THAT(second.errors,
                  HasSubstr("Tarnwick is already running on this folder's log and hard disk "
                            "(logs/tarnwick.log and hdd), so this copy did not start."));
      // The switch on a line of its own: a box never wraps it apart.
      EXPECT_THAT(second.errors, HasSubstr("this switch (after the program's name, in a "
                                           "shortcut's target as well):\n\n--instance 2\n\n"));
    }
    EXPECT_EQ(Log(), before);
    EXPECT_FALSE(fs::exists(bin() / "logs" / "tarnwick.log.1"));
    // Instance 2 has folders of its own.
    const auto beside = Run({"--instance", "2"});
    EXPECT_EQ(beside.status, 0) << beside.errors;
    EXPECT_THAT(Log("tarnwick-2.log"), HasSubstr("fixture: entry"));
    EXPECT_EQ(Log(), before);
    ::kill(pid, SIGKILL);
  });
  EXPECT_EQ(first.signal, SIGKILL);
  // The killed copy's lock went with it.
  const auto next = Run();
  EXPECT_EQ(next.status, 0) << next.errors;
  EXPECT_THAT(Log(), HasSubstr("fixture: entry"));
}

}  // namespace
