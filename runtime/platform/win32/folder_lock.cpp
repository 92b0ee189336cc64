#include "runtime/platform/folder_lock.h"

#include <windows.h>

#include <system_error>

#include "runtime/platform/win32/wide.h"

namespace platform {

namespace {
HANDLE s_lock = INVALID_HANDLE_VALUE;
}  // namespace

FolderLock TakeFolderLock(const std::filesystem::path& file) {
  ReleaseFolderLock();
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  // Shared opening, exclusive byte lock: the second copy opens the file and
  // is refused the lock. The handle is not inherited by child processes.
  const HANDLE h = CreateFileW(LongPath(file).c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return FolderLock::kUnusable;
  OVERLAPPED at{};
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    const DWORD error = GetLastError();
    CloseHandle(h);
    return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? FolderLock::kHeld
                                                                      : FolderLock::kUnusable;
  }
  s_lock = h;
  return FolderLock::kTaken;
}

void ReleaseFolderLock() {
  if (s_lock == INVALID_HANDLE_VALUE) return;
  OVERLAPPED at{};
  UnlockFileEx(s_lock, 0, 1, 0, &at);
  CloseHandle(s_lock);
  s_lock = INVALID_HANDLE_VALUE;
}

}  // namespace platform
