/*
 * Opens a C stdio stream through the wide-character call, so non-ASCII paths survive.
 */
#include "runtime/platform/stdio_file.h"

#include "runtime/platform/win32/wide.h"

namespace platform {

std::FILE* OpenStdioFile(const std::filesystem::path& path, const char* mode) {
  return _wfopen(path.c_str(), Widen(mode).c_str());
}

}  // namespace platform
