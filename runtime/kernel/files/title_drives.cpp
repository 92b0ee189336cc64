/*
 * Points two drive links at folders named after the running title and creates those folders on the
 * host.
 */
#include "runtime/kernel/files/title_drives.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "runtime/kernel/files/paths.h"

namespace kernel {

void LinkTitleDrives(uint32_t title_id) {
  // Eight digits plus the terminator need nine bytes; 0x1234 becomes "00001234".
  char id[9];
  std::snprintf(id, sizeof id, "%08X", title_id);
  const std::pair<const char*, const char*> drives[] = {{"\\??\\U:", "UDATA"},
                                                        {"\\??\\T:", "TDATA"}};
  for (const auto& [drive, folder] : drives) {
    const std::string target =
        std::string("\\Device\\Harddisk0\\Partition1\\") + folder + "\\" + id;
    CreateSymbolicLink(drive, target);
    const ResolvedPath resolved = ResolvePath(target, 0);
    std::error_code ignored;
    // The link stays in place even when its folder cannot be created.
    if (!resolved.host.empty()) std::filesystem::create_directories(resolved.host, ignored);
  }
}

}  // namespace kernel
