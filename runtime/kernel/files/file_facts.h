// What the information and directory exports report about a file or folder,
// and the records they share. Times are FILETIME values (100 ns since 1601).
#pragma once

#include <cstdint>
#include <filesystem>

#include "runtime/kernel/disc/disc.h"

namespace kernel {

constexpr uint32_t kAttributeDirectory = 0x10;
constexpr uint32_t kAttributeNormal = 0x80;
constexpr uint32_t kNetworkOpenSize = 56;

struct FileFacts {
  uint64_t time = 0;  // reported as creation, access, write and change time
  uint64_t size = 0;  // end of file; 0 for a folder
  bool folder = false;

  uint64_t allocation() const { return folder ? 0 : (size + 4095) / 4096 * 4096; }
  uint32_t attributes() const { return folder ? kAttributeDirectory : kAttributeNormal; }
};

// A host file's last-write time as a FILETIME.
uint64_t HostFileTime(std::filesystem::file_time_type time);

// Disc objects carry the volume's time; host objects their last-write time
// and size (errors give zeros).
FileFacts DiscFacts(const Disc::Entry& entry);
FileFacts HostFacts(const std::filesystem::path& path);

// The 56-byte network-open record (+52 is left as it was).
void WriteNetworkOpen(uint32_t address, const FileFacts& facts);
inline void FillNetworkInfo(uint32_t address, const std::filesystem::path& path) {
  WriteNetworkOpen(address, HostFacts(path));
}

}  // namespace kernel
