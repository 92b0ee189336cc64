/*
 * Resolves the Vulkan entry points in three stages, each resting on the one before. LoadGlobal
 * opens the loader and finds vkGetInstanceProcAddr, which also yields the functions usable without
 * an instance. LoadInstance asks it for the rest of the instance functions, among them
 * vkGetDeviceProcAddr, and LoadDevice goes through that one. The pointers are shared by the whole
 * namespace, so loading for another instance or device replaces them for every caller.
 */
#include "runtime/gpu/vulkan/vk.h"

#include "runtime/app/log.h"
#include "runtime/platform/shared_library.h"

namespace gpu::vulkan {

#define TARNWICK_VK_DEFINE(name) PFN_##name name = nullptr;
PFN_vkGetInstanceProcAddr vkGetInstanceProcAddr = nullptr;
TARNWICK_VK_GLOBAL(TARNWICK_VK_DEFINE)
TARNWICK_VK_INSTANCE(TARNWICK_VK_DEFINE)
TARNWICK_VK_DEVICE(TARNWICK_VK_DEFINE)
#undef TARNWICK_VK_DEFINE

bool LoadGlobal() {
  // The loader stays loaded for the process: entry points fetched from it
  // outlive any one renderer.
  static void* s_library = nullptr;
  if (!s_library) {
    s_library = platform::LoadSharedLibrary(platform::kVulkanLoader);
    if (!s_library) {
      logx::Write(logx::kError, "vulkan: failed to load %s", platform::kVulkanLoader);
      return false;
    }
  }
  if (!vkGetInstanceProcAddr) {
    vkGetInstanceProcAddr = reinterpret_cast<PFN_vkGetInstanceProcAddr>(
        platform::FindSymbol(s_library, "vkGetInstanceProcAddr"));
  }
  if (!vkGetInstanceProcAddr) return false;
// Pointers already set are kept, so a swapped vkCreateInstance survives another call; LoadInstance
// and LoadDevice overwrite theirs.
#define TARNWICK_VK_FETCH(name) \
  if (!name) name = reinterpret_cast<PFN_##name>(vkGetInstanceProcAddr(nullptr, #name));
  TARNWICK_VK_GLOBAL(TARNWICK_VK_FETCH)
#undef TARNWICK_VK_FETCH
  return vkCreateInstance != nullptr;
}

void LoadInstance(VkInstance instance) {
#define TARNWICK_VK_FETCH(name) \
  name = reinterpret_cast<PFN_##name>(vkGetInstanceProcAddr(instance, #name));
  TARNWICK_VK_INSTANCE(TARNWICK_VK_FETCH)
#undef TARNWICK_VK_FETCH
}

void LoadDevice(VkDevice device) {
#define TARNWICK_VK_FETCH(name) \
  name = reinterpret_cast<PFN_##name>(vkGetDeviceProcAddr(device, #name));
  TARNWICK_VK_DEVICE(TARNWICK_VK_FETCH)
#undef TARNWICK_VK_FETCH
}

}  // namespace gpu::vulkan
