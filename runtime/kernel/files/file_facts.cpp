/*
 * Gathers the time, size and folder flag of a disc entry or host path into one FileFacts value,
 * and writes such a value out as a guest record.
 */
#include "runtime/kernel/files/file_facts.h"

#include <chrono>

#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/waits/dispatcher.h"

namespace kernel {

namespace fs = std::filesystem;

uint64_t HostFileTime(fs::file_time_type time) {
  const auto system = std::chrono::file_clock::to_sys(time);
  const int64_t ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(system.time_since_epoch()).count();
  // FILETIME counts 100 ns units from 1601, so one second after the Unix epoch becomes
  // kUnixEpoch100ns + 10000000.
  return static_cast<uint64_t>(ns / 100 + kUnixEpoch100ns);
}

FileFacts DiscFacts(const Disc::Entry& entry) {
  // With no disc mounted the time is reported as 0.
  const Disc* disc = MountedDisc();
  return {disc ? disc->volume_time() : 0, entry.directory ? 0 : entry.size, entry.directory};
}

FileFacts HostFacts(const fs::path& path) {
  FileFacts facts;
  // Each call below sets ec afresh, so a failed time lookup does not suppress the size.
  std::error_code ec;
  facts.folder = fs::is_directory(path, ec);
  const fs::file_time_type time = fs::last_write_time(path, ec);
  if (!ec) facts.time = HostFileTime(time);
  if (!facts.folder) {
    const uintmax_t size = fs::file_size(path, ec);
    if (!ec) facts.size = size;
  }
  return facts;
}

void WriteNetworkOpen(uint32_t address, const FileFacts& facts) {
  for (uint32_t i = 0; i < 4; ++i) guest::Write64(address + 8 * i, facts.time);
  // Allocation precedes size here, the reverse of the directory record. A 5000-byte file gives
  // 8192, then 5000.
  guest::Write64(address + 32, facts.allocation());
  guest::Write64(address + 40, facts.size);
  guest::Write32(address + 48, facts.attributes());
}

}  // namespace kernel
