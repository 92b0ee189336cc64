// A host file opened for reading at explicit 64-bit offsets. Reads carry
// their own offset (pread), so any number of threads may read one open file
// at the same time without sharing a file position.
#pragma once

#include <cstdint>
#include <filesystem>

#include "runtime/platform/native.h"

namespace platform {

class ReadOnlyFile {
 public:
  ReadOnlyFile() = default;
  ~ReadOnlyFile();
  ReadOnlyFile(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // An existing regular file or device; false when it cannot be opened.
  bool Open(const std::filesystem::path& path);
  void Close();
  bool is_open() const { return fd_ != kNoDescriptor; }

  // Reads up to count bytes at offset, retrying short and interrupted reads;
  // returns the bytes read (fewer at the end of the file or on an error).
  uint64_t ReadAt(uint64_t offset, void* buffer, uint64_t count) const;

 private:
  Descriptor fd_ = kNoDescriptor;
};

}  // namespace platform
