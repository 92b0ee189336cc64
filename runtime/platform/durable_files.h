// Making what was written to a host file, or the entries of a host folder
// (a rename, a removal), reach the disk before the caller reports success.
#pragma once

#include <filesystem>

namespace platform {

// False when the data could not be pushed to the disk.
bool SyncPath(const std::filesystem::path& path);

}  // namespace platform
