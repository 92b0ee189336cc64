/*
 * Hands the path's native bytes to fopen unchanged, with no conversion.
 */
#include "runtime/platform/stdio_file.h"

namespace platform {

std::FILE* OpenStdioFile(const std::filesystem::path& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

}  // namespace platform
