// The crash report's file, as each host keeps one: on Linux a text report
// (the reason, the log lines of the crash, the host stack and the memory
// map), on Windows a minidump of the process (the reason is in the log).
// Named by CrashReportName, never replacing an earlier report.
#pragma once

#include <filesystem>

#include "runtime/platform/crash_signals.h"
#include "runtime/platform/local_time.h"

namespace app {

// What writing a report needs made ready at start-up, outside a crash.
void PrepareReports();

// Starts a new report in `dir` for a crash at `time`; `path` receives its
// path. Log lines written until EndReport belong to the report. False when
// no report file can be made.
bool BeginReport(const std::filesystem::path& dir, const platform::LocalTime& time,
                 const char* reason, std::filesystem::path& path);

// Completes the report begun; false when it could not be written.
bool EndReport(const platform::Crash& crash);

}  // namespace app
