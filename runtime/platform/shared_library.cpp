/*
 * Loads libraries with dlopen and looks up their symbols.
 */
#include "runtime/platform/shared_library.h"

#include <dlfcn.h>

namespace platform {

const char kVulkanLoader[] = "libvulkan.so.1";

void* LoadSharedLibrary(const char* name) {
  return ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

void* FindSymbol(void* library, const char* symbol) {
  // On Linux dlsym takes null as RTLD_DEFAULT and would search the global scope.
  return library ? ::dlsym(library, symbol) : nullptr;
}

}  // namespace platform
