// The Windows crash report: a text report (the reason, the log lines of and
// before the crash, and the host stack) and a minidump of the process beside
// it.
#include "runtime/app/crash/report_file.h"

#include <system_error>

#include "runtime/app/crash/crash.h"
#include "runtime/app/crash/host_frames.h"
#include "runtime/app/crash/write_text.h"
#include "runtime/app/log.h"
#include "runtime/platform/crash_dump.h"
#include "runtime/platform/host_stack.h"
#include "runtime/platform/new_file.h"

namespace app {

namespace {

constexpr int kBacktraceFrames = 64;
constexpr int kMostCopies = 99;

std::filesystem::path s_dump;
int s_report = -1;

bool Exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec) || ec;
}

}  // namespace

void PrepareReports() {
  platform::PrepareCrashDumps();
  // The stack walk's first use may load what it needs: not in a crash.
  void* warm[1];
  platform::CaptureHostStack(warm, 1);
}

bool BeginReport(const std::filesystem::path& dir, const platform::LocalTime& time,
                 const char* reason, std::filesystem::path& path) {
  // Two crashes in one second must not lose the first report: the first
  // name neither file has yet.
  for (int copy = 1; copy <= kMostCopies; ++copy) {
    std::filesystem::path dump = dir / CrashReportName(time, copy);
    std::filesystem::path text = dump;
    text.replace_extension(".txt");
    if (Exists(dump) || Exists(text)) continue;
    s_report = platform::CreateNewFile(text);
    if (s_report < 0) continue;
    s_dump = dump;
    path = text;
    WriteText(s_report, "reason: ");
    WriteText(s_report, reason);
    WriteText(s_report, "\n\n");
    logx::CopyTo(s_report);
    return true;
  }
  return false;
}

void AddToReport(const char* text) {
  if (s_report >= 0) WriteText(s_report, text);
}

bool EndReport(const platform::Crash& crash) {
  logx::CopyTo(-1);
  if (s_report < 0) return false;
  // From the filter through the system's exception dispatch to the fault
  // and the calls that led to it. The dump is written first: naming the
  // frames needs stack, which an overflowed thread has little of.
  void* frames[kBacktraceFrames];
  const int count = platform::CaptureHostStack(frames, kBacktraceFrames);
  const bool dumped = platform::WriteCrashDump(s_dump, crash);
  WriteText(s_report, "\nhost stack:\n");
  WriteHostStack(s_report, frames, count);
  WriteText(s_report, dumped ? "\nminidump: " : "\nno minidump could be written: ");
  WriteText(s_report, s_dump.string().c_str());
  WriteText(s_report, "\n");
  platform::CloseFile(s_report);
  s_report = -1;
  return true;
}

}  // namespace app
