// The choices the renderer makes while it sets up its device and swap chain,
// as pure functions of what the driver reports.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/gpu/vulkan/vk.h"

namespace gpu::vulkan {

// The swap-chain size: the surface's own extent, or the requested size when
// the surface leaves it to us (all ones, or below 64), 1280x720 for a request
// of 0; then clamped into the surface's limits with a floor of 64.
VkExtent2D ChooseExtent(const VkSurfaceCapabilitiesKHR& caps, uint32_t want_w, uint32_t want_h);

// FIFO with vsync; otherwise the first offered of MAILBOX, IMMEDIATE, FIFO.
VkPresentModeKHR ChoosePresentMode(bool vsync, const std::vector<VkPresentModeKHR>& offered);

// The first B8G8R8A8_UNORM or R8G8B8A8_UNORM, else the first listed.
VkSurfaceFormatKHR ChooseFormat(const std::vector<VkSurfaceFormatKHR>& offered);

// One more than the minimum, at least three, within the maximum (0 = none).
uint32_t ChooseImageCount(const VkSurfaceCapabilitiesKHR& caps);

// The first of D24S8, D32S8, D16S8 usable as a depth attachment (`usable`
// answers for one format); D32S8 when none is.
template <class Usable>
VkFormat ChooseDepthFormat(Usable&& usable) {
  for (VkFormat f :
       {VK_FORMAT_D24_UNORM_S8_UINT, VK_FORMAT_D32_SFLOAT_S8_UINT, VK_FORMAT_D16_UNORM_S8_UINT})
    if (usable(f)) return f;
  return VK_FORMAT_D32_SFLOAT_S8_UINT;
}

// What device selection needs to know of one queue family.
struct FamilyInfo {
  VkQueueFlags flags;
  bool presents;  // can present to the surface (always true offscreen)
};

struct DeviceChoice {
  int device = -1;  // index in enumeration order; -1 = none qualifies
  uint32_t family = 0;
};

// The first device, in enumeration order, with a family that draws and
// presents; its first such family. Device type is not preferred.
DeviceChoice ChooseDevice(const std::vector<std::vector<FamilyInfo>>& devices);

}  // namespace gpu::vulkan

namespace gpu::vulkan {

// Where a guest frame lands in a W x H window: the largest 4:3 rectangle
// (16:9 with widescreen) centred in it; corners as the blit takes them.
struct Letterbox {
  VkOffset3D from, to;
};
Letterbox LetterboxIn(uint32_t width, uint32_t height, bool widescreen);

}  // namespace gpu::vulkan
