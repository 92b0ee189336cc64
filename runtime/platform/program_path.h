// Where the running program lives.
#pragma once

#include <filesystem>

namespace platform {
// The running executable's full path and its folder.
std::filesystem::path ProgramPath();
std::filesystem::path ProgramDir();
}  // namespace platform
