#include "runtime/platform/shared_library.h"

#include <windows.h>

#include "runtime/platform/win32/wide.h"

namespace platform {

const char kVulkanLoader[] = "vulkan-1.dll";

void* LoadSharedLibrary(const char* name) {
  // Only the system's folders and the program's own: never the current
  // folder.
  return LoadLibraryExW(Widen(name).c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

void* FindSymbol(void* library, const char* symbol) {
  if (!library) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), symbol));
}

}  // namespace platform
