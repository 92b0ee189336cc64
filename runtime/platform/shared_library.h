// Libraries loaded while the program runs, so that the program starts
// without them (the Vulkan loader: "libvulkan.so.1" on Linux,
// "vulkan-1.dll" on Windows).
#pragma once

namespace platform {

// The library of that name, loaded for the rest of the process; null when
// it cannot be loaded.
void* LoadSharedLibrary(const char* name);
// The address of `symbol` in a loaded library, or null.
void* FindSymbol(void* library, const char* symbol);

// The Vulkan loader's file name on this host.
extern const char kVulkanLoader[];

}  // namespace platform
