// A file made for writing that must not replace another: the crash
// reports.
#pragma once

#include <filesystem>

namespace platform {

// Creates `path` for writing, failing when it exists; returns a descriptor
// for write(2), or -1 (errno says why: EEXIST when the name is taken).
int CreateNewFile(const std::filesystem::path& path);

// Closes a descriptor from CreateNewFile.
void CloseFile(int fd);

}  // namespace platform
