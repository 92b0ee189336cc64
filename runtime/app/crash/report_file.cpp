// The Linux crash report: a text file.
#include "runtime/app/crash/report_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/app/crash/crash.h"
#include "runtime/app/crash/host_frames.h"
#include "runtime/app/crash/write_text.h"
#include "runtime/app/log.h"
#include "runtime/platform/host_stack.h"
#include "runtime/platform/new_file.h"

namespace app {

namespace {

constexpr int kBacktraceFrames = 64;
constexpr int kMostCopies = 99;

int s_report = -1;

void CopyFile(int fd, const char* from) {
  const int in = ::open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return;
  char buffer[4096];
  ssize_t n;
  // Reads until nothing more comes instead of asking for the size first, since files under /proc
  // report a size of 0.
  while ((n = ::read(in, buffer, sizeof buffer)) > 0)
    (void)::write(fd, buffer, static_cast<size_t>(n));
  ::close(in);
}

}  // namespace

int CreateCrashReport(const std::filesystem::path& dir, const platform::LocalTime& time,
                      std::filesystem::path& path) {
  // Two crashes in one second must not lose the first report.
  for (int copy = 1; copy <= kMostCopies; ++copy) {
    path = dir / CrashReportName(time, copy);
    const int fd = platform::CreateNewFile(path);
    // Only a name already taken leads to the next copy number; any other failure, such as a
    // missing folder, would repeat for each name, so it ends the search at once.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void PrepareReports() {
  // The stack walk loads its unwinder on first use: do that now, not in a
  // signal handler.
  void* warm[1];
  platform::CaptureHostStack(warm, 1);
}

bool BeginReport(const std::filesystem::path& dir, const platform::LocalTime& time,
                 const char* reason, std::filesystem::path& path) {
  s_report = CreateCrashReport(dir, time, path);
  if (s_report < 0) return false;
  WriteText(s_report, "reason: ");
  WriteText(s_report, reason);
  WriteText(s_report, "\n\n");
  // From here the log is copied into the report, after the reason and its blank line.
  logx::CopyTo(s_report);
  return true;
}

void AddToReport(const char* text) {
  if (s_report >= 0) WriteText(s_report, text);
}

bool EndReport(const platform::Crash&) {
  // The log lets go of the descriptor before it is closed below, and does so even when no report
  // was begun.
  logx::CopyTo(-1);
  if (s_report < 0) return false;
  WriteText(s_report, "\nhost stack:\n");
  void* frames[kBacktraceFrames];
  const int count = platform::CaptureHostStack(frames, kBacktraceFrames);
  WriteHostStack(s_report, frames, count);
  WriteText(s_report, "\nmemory map:\n");
  CopyFile(s_report, "/proc/self/maps");
  ::close(s_report);
  // Back to -1, so a later AddToReport does nothing and a second EndReport returns false instead
  // of writing to a closed descriptor.
  s_report = -1;
  return true;
}

}  // namespace app
