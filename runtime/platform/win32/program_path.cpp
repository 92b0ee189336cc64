#include "runtime/platform/program_path.h"

#include <windows.h>

#include <string>

namespace platform {

std::filesystem::path ProgramPath() {
  // The buffer grows until the whole name fits: long paths have no fixed limit.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::filesystem::current_path() / "tarnwick.exe";
    if (n < buffer.size()) {
      buffer.resize(n);
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::filesystem::path ProgramDir() {
  return ProgramPath().parent_path();
}

}  // namespace platform
