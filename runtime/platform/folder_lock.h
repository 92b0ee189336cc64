// One writer for a set of files: an exclusive lock on a lock file, held for
// the life of the process. The system drops it when the process ends, however
// it ends, so a copy that crashed never blocks the next start.
#pragma once

#include <filesystem>

namespace platform {

enum class FolderLock {
  kTaken,     // this process holds the lock now
  kHeld,      // another running process holds it
  kUnusable,  // the lock file cannot be made (an unwritable folder)
};

// Creates `file` (and its folder) when missing and takes its lock without
// waiting. The process keeps one lock: a second call releases the first.
FolderLock TakeFolderLock(const std::filesystem::path& file);

// Gives the lock up early: a relaunch hands the folders to its successor.
void ReleaseFolderLock();

}  // namespace platform
