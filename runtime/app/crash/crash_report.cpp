#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "runtime/app/crash/crash.h"
#include "runtime/app/crash/crash_reason.h"
#include "runtime/app/crash/host_symbols.h"
#include "runtime/app/crash/write_text.h"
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
constexpr int kBacktraceFrames = 64;
constexpr int kMostCopies = 99;

void CopyFile(int fd, const char* from) {
  const int in = ::open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(in, buffer, sizeof buffer)) > 0) {
    buffer[n] = 0;
    (void)::write(fd, buffer, static_cast<size_t>(n));
  }
  ::close(in);
}

// "Tarnwick stopped: <reason>" and where the report is: the player's box.
void TellThePlayer(const char* reason, const std::filesystem::path& report, bool written) {
  char text[1024];
  if (written) {
    std::snprintf(text, sizeof text, "%s stopped: %s\n\nThe crash report is %s", kGame.title,
                  reason, report.c_str());
  } else {
    std::snprintf(text, sizeof text, "%s stopped: %s\n\nNo crash report could be written in %s",
                  kGame.title, reason, report.parent_path().c_str());
  }
  ShowError(text);
}

// Runs on the crashing thread's signal stack. It writes both the log and
// the report; the log may be held by another thread, and crash mode keeps
// it from waiting long.
void Report(const platform::Crash& crash) {
  logx::EnterCrashMode();
  // What the thread logged last, read before this report adds to it.
  const char* recent[logx::kRecentLines];
  const int recent_count = logx::RecentLines(recent);

  char lines[3][160] = {};
  char reason[400] = {};
  kernel::Thread* thread = kernel::Current();
  // An abort carries no exception: only faults are placed in the guest.
  const bool guest = crash.code != 0 && crash.signal != SIGABRT && thread && thread->ctx;
  if (guest) {
    std::snprintf(lines[0], sizeof lines[0], "exception %08X at %p on guest thread %X", crash.code,
                  crash.at, thread->id);
    if (crash.code == 0xC0000005 && crash.has_address) {
      cpu::DescribeGuestAccess(crash.address, crash.write, lines[1], sizeof lines[1]);
    }
    cpu::DescribeGuestRoutines(crash.at, lines[2], sizeof lines[2]);
    if (crash.signal != SIGTRAP || !TrapReason(recent, recent_count, reason, sizeof reason)) {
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

  // The report: the reason first, then everything the crash path logs
  // (the guest registers and stack words among it), then the host stack.
  const std::filesystem::path dir = ExeDir() / "CrashDumps";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::filesystem::path path;
  const int fd = CreateCrashReport(dir, platform::Now(), path);
  if (fd >= 0) {
    WriteText(fd, "reason: ");
    WriteText(fd, reason);
    WriteText(fd, "\n\n");
    logx::CopyTo(fd);
  }
  for (const auto& line : lines) {
    if (line[0]) logx::Write(logx::kError, "%s", line);
  }
  if (guest) kernel::LogGuestStack(*thread->ctx, kGuestStackWords);
  logx::CopyTo(-1);
  if (fd >= 0) {
    WriteText(fd, "\nhost stack:\n");
    void* frames[kBacktraceFrames];
    const int count = ::backtrace(frames, kBacktraceFrames);
    WriteHostStack(fd, frames, count);
    WriteText(fd, "\nmemory map:\n");
    CopyFile(fd, "/proc/self/maps");
    ::close(fd);
    logx::Write(logx::kError, "crash report: %s", path.string().c_str());
  }
  logx::Flush();
  TellThePlayer(reason, path, fd >= 0);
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

int CreateCrashReport(const std::filesystem::path& dir, const platform::LocalTime& time,
                      std::filesystem::path& path) {
  // Two crashes in one second must not lose the first report.
  for (int copy = 1; copy <= kMostCopies; ++copy) {
    path = dir / CrashReportName(time, copy);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void InstallCrashReports() {
  // backtrace() loads its unwinder on first use: do that now, not in a
  // signal handler.
  void* warm[1];
  ::backtrace(warm, 1);
  LoadHostSymbols();
  platform::InstallCrashHandler(&Report);
}

}  // namespace app
