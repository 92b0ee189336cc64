// Reads carry their own offset in an OVERLAPPED record on a handle opened for
// overlapped reads, each thread waiting on an event of its own, so reads from
// several threads run side by side as pread does elsewhere.
#include "runtime/platform/read_only_file.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "runtime/platform/win32/wide.h"

namespace platform {

ReadOnlyFile::~ReadOnlyFile() {
  Close();
}

// The source is left without a handle, so only one object closes it.
ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept
    : fd_(std::exchange(other.fd_, kNoDescriptor)) {}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, kNoDescriptor);
  }
  return *this;
}

bool ReadOnlyFile::Open(const std::filesystem::path& path) {
  // The old file goes first, so a failed open leaves the object closed, not on its former file.
  Close();
  HANDLE file = CreateFileW(LongPath(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  fd_ = reinterpret_cast<Descriptor>(file);
  return true;
}

void ReadOnlyFile::Close() {
  if (fd_ != kNoDescriptor)
    CloseHandle(reinterpret_cast<HANDLE>(std::exchange(fd_, kNoDescriptor)));
}

// Loops until count bytes are in, a read fails or the file ends; the last two both show only as a
// smaller result.
uint64_t ReadOnlyFile::ReadAt(uint64_t offset, void* buffer, uint64_t count) const {
  if (fd_ == kNoDescriptor) return 0;
  thread_local HANDLE s_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!s_event) return 0;
  constexpr uint64_t kMaxPiece = 0x40000000;
  auto* out = static_cast<unsigned char*>(buffer);
  uint64_t done = 0;
  while (done < count) {
    const uint64_t at = offset + done;
    // The first test catches a sum that wrapped past 64 bits, the second an offset beyond a signed
    // 64-bit file position.
    if (at < offset || at > static_cast<uint64_t>(INT64_MAX)) break;
    // A count of 0x60000000 goes as 0x40000000 and then 0x20000000, each of which fits a DWORD.
    const DWORD piece = static_cast<DWORD>(std::min(count - done, kMaxPiece));
    OVERLAPPED overlapped{};
    overlapped.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    overlapped.OffsetHigh = static_cast<DWORD>(at >> 32);
    overlapped.hEvent = s_event;
    DWORD n = 0;
    HANDLE file = reinterpret_cast<HANDLE>(fd_);
    // Pending is a normal answer to an overlapped read; the wait below must finish before the
    // record goes out of scope, as the system writes into it.
    if (!ReadFile(file, out + done, piece, nullptr, &overlapped) &&
        GetLastError() != ERROR_IO_PENDING) {
      break;
    }
    if (!GetOverlappedResult(file, &overlapped, &n, TRUE) || n == 0) break;
    done += n;
  }
  return done;
}

}  // namespace platform
