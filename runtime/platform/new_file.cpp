/*
 * Wraps open and close; O_EXCL makes creation fail on a taken name, even a dangling symlink.
 */
#include "runtime/platform/new_file.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform {

int CreateNewFile(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
}

void CloseFile(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace platform
