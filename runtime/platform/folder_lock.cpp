/*
 * Keeps at most one exclusive flock for the process, its descriptor held in a static; taking a
 * lock first drops the previous one, even if the new attempt then fails.
 */
#include "runtime/platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace platform {

namespace {
int s_lock_fd = -1;
}  // namespace

FolderLock TakeFolderLock(const std::filesystem::path& file) {
  ReleaseFolderLock();
  std::error_code ec;
  // An error here is left to the open below, which fails when the folder is missing.
  std::filesystem::create_directories(file.parent_path(), ec);
  // Close-on-exec: a dialog's or a successor's process never keeps it.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return FolderLock::kUnusable;
  int r;
  while ((r = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (r != 0) {
    // Read errno before close, which may overwrite it.
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return held ? FolderLock::kHeld : FolderLock::kUnusable;
  }
  s_lock_fd = fd;
  return FolderLock::kTaken;
}

void ReleaseFolderLock() {
  if (s_lock_fd < 0) return;
  ::flock(s_lock_fd, LOCK_UN);
  ::close(s_lock_fd);
  s_lock_fd = -1;
}

}  // namespace platform
