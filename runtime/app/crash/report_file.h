// The crash report's file, as each host keeps one: a text report (the
// reason, the log lines that led to the crash and those of the crash, then
// the host stack with function names) and what the host adds: on Linux the
// memory map in the same file, on Windows a minidump of the process beside
// it (the same name with ".dmp" in place of ".txt"). Named by
// CrashReportName, never replacing an earlier report.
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

// Adds `text` to the report begun (nothing when none was).
void AddToReport(const char* text);

// Completes the report begun; false when it could not be written.
bool EndReport(const platform::Crash& crash);

}  // namespace app
