// Windows flushes a file through a handle opened for writing; a folder's
// entries reach the disk with the operations that changed them.
#include "runtime/platform/durable_files.h"

#include <windows.h>

#include "runtime/platform/win32/wide.h"

namespace platform {

bool SyncPath(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return true;
  HANDLE file = CreateFileW(LongPath(path).c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool ok = FlushFileBuffers(file) != 0;
  CloseHandle(file);
  return ok;
}

}  // namespace platform
