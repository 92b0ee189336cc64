// Diagnostics: the crash report written when the process dies of a fault or
// an abort, the F3 thread dump, and the host report at start-up.
#pragma once

#include <filesystem>
#include <string>

#include "runtime/platform/local_time.h"

namespace app {

// Installs the crash report for every fatal signal (main thread first; the
// threads the runtime starts get their own signal stacks).
void InstallCrashReports();

// "Tarnwick.2025.03.03_09.05.07.dmp"; `copy` 2 and up adds "-2", ... before
// the extension.
std::string CrashReportName(const platform::LocalTime& time, int copy = 1);
// Creates a new text report in `dir` (Linux) that never replaces an earlier one;
// returns its descriptor (-1 when none could be made) and its path.
int CreateCrashReport(const std::filesystem::path& dir, const platform::LocalTime& time,
                      std::filesystem::path& path);

// Requests a one-frame capture and logs every guest thread's registers and
// stack.
void DumpThreads();

// The host report of a fresh start.
void LogSystem();

}  // namespace app
