// The Windows crash report: a minidump of the process; the reason and the
// guest's lines are in the log.
#include "runtime/app/crash/report_file.h"

#include <system_error>

#include "runtime/app/crash/crash.h"
#include "runtime/platform/crash_dump.h"

namespace app {

namespace {

constexpr int kMostCopies = 99;

std::filesystem::path s_path;

}  // namespace

void PrepareReports() {
  platform::PrepareCrashDumps();
}

bool BeginReport(const std::filesystem::path& dir, const platform::LocalTime& time, const char*,
                 std::filesystem::path& path) {
  // Two crashes in one second must not lose the first report: the first
  // name no file has yet (the dump itself is made only if it still has none).
  for (int copy = 1; copy <= kMostCopies; ++copy) {
    path = dir / CrashReportName(time, copy);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) && !ec) {
      s_path = path;
      return true;
    }
  }
  return false;
}

bool EndReport(const platform::Crash& crash) {
  return platform::WriteCrashDump(s_path, crash);
}

}  // namespace app
