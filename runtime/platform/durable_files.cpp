/*
 * Flushes one path to disk through a short-lived read-only descriptor, the only access mode in
 * which a folder can be opened.
 */
#include "runtime/platform/durable_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

bool SyncPath(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int result;
  do {
    result = ::fsync(fd);
  } while (result != 0 && errno == EINTR);
  ::close(fd);
  return result == 0;
}

}  // namespace platform
