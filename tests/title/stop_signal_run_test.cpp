// A run stopped as a time limit stops it: SIGTERM to the whole process group
// (the limit's own command, the virtual X server and the program at once),
// while the front end runs. The X server goes with the signal, so the
// program loses its display while it ends; it still ends through its normal
// shutdown: "Stopped by signal 15", the exit line, status 0, no crash
// report.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "tests/title/whole_run.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The process group of the process whose number file `pid` holds (field 5
// of /proc/<pid>/stat), or 0.
pid_t GroupOf(const fs::path& pid) {
  const int number = std::atoi(fixtures::ReadFile(pid).c_str());
  if (number <= 0) return 0;
  const std::string stat = fixtures::ReadFile("/proc/" + std::to_string(number) + "/stat");
  const size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return 0;
  char state = 0;
  int parent = 0, group = 0;
  if (std::sscanf(stat.c_str() + name_end + 1, " %c %d %d", &state, &parent, &group) != 3) return 0;
  return group;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
  for (const auto end = Clock::now() + limit; Clock::now() < end;) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return done();
}

TEST(StopSignalRun, SigtermToTheRunsGroupEndsTheProgramThroughItsNormalShutdown) {
  fixtures::ScratchFolder folder;
  wholerun::Options options;
  options.presents = 1000000;  // the signal ends the run, not its count
  const fs::path status = folder / "status.txt", pid = folder / "pid.txt";
  wholerun::Result run;
  // The shell between the X server and the program keeps the program's
  // status: the signal reaches it as well, and it waits for the program.
  const std::string command = wholerun::Command(
      folder, options,
      "sh -c 'trap true TERM; echo $$ > pid.txt; ./tarnwick; echo $? > program-status.txt'", run);
  ASSERT_FALSE(command.empty());
  fixtures::Shell("(" + command + "; echo $? > " + status.string() + ") &");
  auto ended = [&] { return !fixtures::ReadFile(status).empty(); };
  auto log = [&] { return fixtures::ReadFile(folder / "logs" / "tarnwick.log"); };
  // A check that fails before the run has ended leaves nothing running.
  struct EndLeftOver {
    std::function<bool()> ended;
    fs::path pid;
    ~EndLeftOver() {
      if (const pid_t group = GroupOf(pid); !ended() && group > 1) ::kill(-group, SIGKILL);
    }
  } end_left_over{ended, pid};

  // The front end's menus run on the game thread, the render thread draws
  // them and the sound plays: every thread of the run is busy.
  ASSERT_TRUE(
      WaitFor([&] { return ended() || log().find("game: main-loop mode 4") != std::string::npos; },
              std::chrono::seconds(300)))
      << log();
  ASSERT_FALSE(ended()) << log();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const pid_t group = GroupOf(pid);
  ASSERT_GT(group, 1);
  ASSERT_EQ(::kill(-group, SIGTERM), 0);
  ASSERT_TRUE(WaitFor(ended, std::chrono::seconds(120)));

  wholerun::Collect(folder, run);
  EXPECT_EQ(fixtures::ReadFile(folder / "program-status.txt"), "0\n") << run.printed;
  EXPECT_EQ(run.printed.find("fatal signal"), std::string::npos) << run.printed;
  EXPECT_NE(run.log.find("Stopped by signal 15\n"), std::string::npos) << run.log;
  const std::string exit_line = "Exit (0)\n";
  EXPECT_TRUE(run.log.size() >= exit_line.size() &&
              run.log.compare(run.log.size() - exit_line.size(), exit_line.size(), exit_line) == 0)
      << run.log;
  EXPECT_FALSE(fs::exists(folder / "CrashDumps") && !fs::is_empty(folder / "CrashDumps"));
}

}  // namespace
