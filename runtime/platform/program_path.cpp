/*
 * Finds the running executable through the /proc/self/exe link, and falls back to "tarnwick" in
 * the current folder when it cannot be read.
 */
#include "runtime/platform/program_path.h"

#include <system_error>

namespace platform {

std::filesystem::path ProgramPath() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() / "tarnwick" : p;
}

std::filesystem::path ProgramDir() {
  return ProgramPath().parent_path();
}

}  // namespace platform
