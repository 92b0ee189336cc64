// The game disc's file system (XDVDFS), read straight from the image file.
// The whole directory tree is read once at Open and never changes after, so
// lookups and reads are safe from any number of threads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/platform/read_only_file.h"

namespace kernel {

constexpr uint32_t kDiscSectorSize = 2048;
// Byte offsets of the volume descriptor in a game-partition image, and of the
// game partition inside a full-disc image.
constexpr uint64_t kVolumeDescriptorOffset = 0x10000;
constexpr uint64_t kFullDiscPartitionBase = 0x18300000;
constexpr uint32_t kDiscMaxDepth = 32;
constexpr uint32_t kDiscMaxTableSize = 0x1000000;
// A damaged image can make directories share tables and so multiply the
// tree; no real disc comes near this many entries.
constexpr uint64_t kDiscMaxEntries = 0x100000;

class Disc {
 public:
  struct Entry {
    std::string name;     // as stored on the disc, case kept
    uint64_t offset = 0;  // absolute byte offset in the image file
    uint32_t size = 0;    // for a directory: the size of its table
    bool directory = false;
    std::vector<Entry> children;  // sorted by upper-cased name
  };

  // Opens the image and reads the whole tree; false with a message.
  bool Open(const std::filesystem::path& path, std::string& error);

  // Reads count bytes at an absolute image offset; returns the bytes read.
  unsigned ReadAt(unsigned long long offset, void* buffer, unsigned count) const;
  // Fills dir's children from its table and descends into sub-directories.
  bool ReadDir(Entry& dir, int depth);

  // Follows path components from the root ("" and "." stay, ".." goes up but
  // never above the root; names match case-insensitively). Null when missing.
  const Entry* Find(const std::vector<std::string>& parts) const;
  // The same for a path whose components are separated by backslashes.
  const Entry* Find(std::string_view path) const;

  // Reads from a file entry; 0 for a directory or at or past its end.
  unsigned Read(const Entry& entry, unsigned long long offset, void* buffer, unsigned count) const;
  // Reads a whole file; false when missing, a directory, or short.
  bool Load(std::string_view path, std::vector<unsigned char>& out) const;

  const std::filesystem::path& image_path() const { return image_path_; }
  uint64_t partition_base() const { return partition_base_; }
  uint64_t volume_time() const { return volume_time_; }
  const Entry& root() const { return root_; }
  // The byte just past the last directory table or file data the tree
  // names: an image shorter than this has lost part of its files.
  uint64_t data_end() const { return data_end_; }

 private:
  bool ReadDescriptor(uint64_t partition_base);

  platform::ReadOnlyFile file_;
  std::filesystem::path image_path_;
  uint64_t partition_base_ = 0;
  uint64_t volume_time_ = 0;  // FILETIME, reported for every disc file
  Entry root_{.directory = true};
  uint64_t entry_count_ = 0;
  uint64_t data_end_ = 0;
};

// Makes `disc` the mounted disc; a disc mounted before is closed and freed.
// Called during start-up, before any guest thread runs.
void MountDisc(std::unique_ptr<Disc> disc);
// The mounted disc, or null (always null when the game is a folder).
Disc* MountedDisc();

}  // namespace kernel
