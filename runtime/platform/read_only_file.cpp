/*
 * Owns one descriptor at a time: opening, closing, moving and destruction hand it on through fd_,
 * where a negative value means nothing is open, while reads use it without changing the object.
 */
#include "runtime/platform/read_only_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

namespace platform {

ReadOnlyFile::~ReadOnlyFile() {
  Close();
}

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool ReadOnlyFile::Open(const std::filesystem::path& path) {
  Close();
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  return fd_ >= 0;
}

void ReadOnlyFile::Close() {
  // fd_ becomes -1 before the close runs, so a second Close does nothing.
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

uint64_t ReadOnlyFile::ReadAt(uint64_t offset, void* buffer, uint64_t count) const {
  if (fd_ < 0) return 0;
  // One pread moves at most about 2 GB, and offsets above 2^63 are not files.
  constexpr uint64_t kMaxPiece = 0x40000000;
  auto* out = static_cast<unsigned char*>(buffer);
  uint64_t done = 0;
  while (done < count) {
    const uint64_t at = offset + done;
    // The first test catches a sum that wrapped past 2^64, the second an offset that a signed
    // 64-bit off_t cannot hold.
    if (at < offset || at > static_cast<uint64_t>(INT64_MAX)) break;
    const size_t piece = static_cast<size_t>(std::min(count - done, kMaxPiece));
    const ssize_t n = ::pread(fd_, out + done, piece, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    // Zero is the end of the file; bytes read before an error still count.
    if (n <= 0) break;
    done += static_cast<uint64_t>(n);
  }
  return done;
}

}  // namespace platform
