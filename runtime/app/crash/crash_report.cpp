#include <cstdio>
#include <cstring>

#include "runtime/app/crash/crash.h"
#include "runtime/app/crash/crash_reason.h"
#include "runtime/app/crash/report_file.h"
#include "runtime/app/find_game/game_file_stop.h"
#include "runtime/app/game_info/game_info.h"
#include "runtime/app/log.h"
#include "runtime/app/message_box.h"
#include "runtime/app/shell.h"
#include "runtime/cpu/guest_fault.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/support.h"
#include "runtime/kernel/threads/thread.h"
#include "runtime/platform/crash_signals.h"

namespace app {

namespace {

constexpr int kGuestStackWords = 256;
// The stack words listed as they are: the arguments and locals near esp.
constexpr int kGuestStackTopWords = 32;

// The log as it stood when the crash came, for the report: static, since
// the handler's stack is small.
char s_before[logx::kLastLines][logx::kLastLineSize];

// "Tarnwick stopped on a fault: <reason>" ("stopped: " for an abort), the
// guest routine it stopped in and where the report is: the player's box.
void TellThePlayer(bool fault, const char* reason, const char* routine,
                   const std::filesystem::path& report, bool written) {
  const char* stopped = fault ? "stopped on a fault" : "stopped";
  char place[200] = {};
  if (routine[0] && std::strcmp(routine, "routine unknown") != 0)
    std::snprintf(place, sizeof place, "\nin %s", routine);
  char text[1200];
  if (written) {
    std::snprintf(text, sizeof text, "%s %s: %s%s\n\nThe crash report is %s", kGame.title, stopped,
                  reason, place, report.string().c_str());
  } else {
    std::snprintf(text, sizeof text, "%s %s: %s%s\n\nNo crash report could be written in %s",
                  kGame.title, stopped, reason, place, report.parent_path().string().c_str());
  }
  ShowError(text);
}

// What led to the crash: the log's last lines from every thread, before the
// crash's own lines.
void AddLogBefore(int count) {
  if (count == 0) return;
  AddToReport("the log before the crash:\n");
  for (int i = 0; i < count; ++i) AddToReport(s_before[i]);
  AddToReport("\nthe crash:\n");
}

// Runs on the crashing thread's signal stack. It writes both the log and
// the report; the log may be held by another thread, and crash mode keeps
// it from waiting long.
void Report(const platform::Crash& crash) {
  logx::EnterCrashMode();
  // What the thread logged last, read before this report adds to it.
  const char* recent[logx::kRecentLines];
  const int recent_count = logx::RecentLines(recent);
  const int before = logx::LastLines(s_before);

  char lines[3][160] = {};
  char reason[400] = {};
  kernel::Thread* thread = kernel::Current();
  // An abort carries no exception code: only faults are placed in the guest.
  const bool guest = crash.code != 0 && thread && thread->ctx;
  if (guest) {
    std::snprintf(lines[0], sizeof lines[0], "exception %08X at %p on guest thread %X", crash.code,
                  crash.at, thread->id);
    if (crash.code == platform::kAccessViolation && crash.has_address) {
      cpu::DescribeGuestAccess(crash.address, crash.write, lines[1], sizeof lines[1]);
    }
    cpu::DescribeGuestRoutines(crash.at, lines[2], sizeof lines[2]);
    if (crash.code != platform::kBreakpoint ||
        !TrapReason(recent, recent_count, reason, sizeof reason)) {
      const char* access = lines[1];
      while (*access == ' ') ++access;
      std::snprintf(reason, sizeof reason, "%s%s%s", lines[0], *access ? ": " : "", access);
    }
  } else {
    std::snprintf(lines[0], sizeof lines[0], "fatal signal %d at %p", crash.signal, crash.at);
    if (crash.has_address && cpu::InGuestWindow(crash.address))
      cpu::DescribeGuestAccess(crash.address, crash.write, lines[1], sizeof lines[1]);
    std::snprintf(reason, sizeof reason, "%s", lines[0]);
  }

  // The report: the reason first, then everything the crash path logs (the
  // exception, the guest routines, the guest registers and stack among it),
  // then what the host's own report adds.
  const std::filesystem::path dir = ExeDir() / "CrashDumps";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::filesystem::path path;
  const bool begun = BeginReport(dir, platform::Now(), reason, path);
  if (begun) AddLogBefore(before);
  for (const auto& line : lines) {
    if (line[0]) logx::Write(logx::kError, "%s", line);
  }
  if (guest) {
    kernel::LogGuestStack(*thread->ctx, kGuestStackWords);
    kernel::LogGuestStackTop(*thread->ctx, kGuestStackTopWords);
  }
  const bool written = begun && EndReport(crash);
  if (written) logx::Write(logx::kError, "crash report: %s", path.string().c_str());
  logx::Flush();
  if (guest) {
    // A fault while a file the game asked for is missing (the game acts on
    // that only at its next loader step) is that file's doing: the player
    // is told which file, as when the game stops for it itself.
    char more[600] = {};
    if (written)
      std::snprintf(more, sizeof more, "\n\nThe crash report is %s", path.string().c_str());
    StopForNotedGameFile(more);
  }
  const char* routine = lines[2];
  while (*routine == ' ') ++routine;
  TellThePlayer(crash.code != 0, reason, routine, path, written);
  // The log ends as every run's does, with the status the process is about
  // to end with (the platform ends it once this returns).
  logx::Write(logx::kInfo, "Exit (%d)", crash.status);
  logx::Flush();
}

}  // namespace

std::string CrashReportName(const platform::LocalTime& t, int copy) {
  char name[96];
  std::snprintf(name, sizeof name, "%s.%04u.%02u.%02u_%02u.%02u.%02u", kGame.class_name, t.year,
                t.month, t.day, t.hour, t.minute, t.second);
  std::string text = name;
  if (copy > 1) text += "-" + std::to_string(copy);
  return text + ".dmp";
}

void InstallCrashReports() {
  PrepareReports();
  platform::InstallCrashHandler(&Report);
}

}  // namespace app
