#include "runtime/platform/new_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "runtime/platform/win32/wide.h"

namespace platform {

int CreateNewFile(const std::filesystem::path& path) {
  // The C library's descriptor, so that write(2) serves both hosts.
  return _wopen(LongPath(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                _S_IREAD | _S_IWRITE);
}

void CloseFile(int fd) {
  if (fd >= 0) _close(fd);
}

}  // namespace platform
