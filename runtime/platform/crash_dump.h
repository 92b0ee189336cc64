// Windows' crash dumps: a minidump of the whole process, written by the
// system's debugging library from a thread of its own, so that a crash on
// an exhausted stack is still written.
#pragma once

#include <filesystem>

#include "runtime/platform/crash_signals.h"

namespace platform {

// Loads what writing a dump needs, outside any crash.
void PrepareCrashDumps();

// Writes the dump of the process into the new file `path` (an existing file
// is never replaced), with the exception of `crash` when it has one. False
// when nothing was written.
bool WriteCrashDump(const std::filesystem::path& path, const Crash& crash);

}  // namespace platform
