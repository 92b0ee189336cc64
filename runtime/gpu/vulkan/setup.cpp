/*
 * Turns what the driver reports into swap-chain and device settings, and places the guest picture
 * inside the window. The functions keep no state and make no Vulkan calls, so they can run in any
 * order and be tested with made-up capabilities.
 */
#include "runtime/gpu/vulkan/setup.h"

#include <algorithm>

namespace gpu::vulkan {
namespace {

constexpr uint32_t kMinSide = 64;

// Picks one dimension. A current value of 63 or less, or all ones, gives way to the request; 64
// and above is kept. Limits of 0 count as unreported and skip the clamp.
uint32_t Side(uint32_t current, uint32_t want, uint32_t fallback, uint32_t lo, uint32_t hi) {
  // All ones (the surface leaves the size to us) wraps to 0 here.
  uint32_t side = current + 1 <= kMinSide ? (want ? want : fallback) : current;
  if (lo != 0 && hi != 0) side = std::clamp(side, std::max(lo, kMinSide), std::max(hi, kMinSide));
  return side;
}

}  // namespace

VkExtent2D ChooseExtent(const VkSurfaceCapabilitiesKHR& caps, uint32_t want_w, uint32_t want_h) {
  return {Side(caps.currentExtent.width, want_w, 1280, caps.minImageExtent.width,
               caps.maxImageExtent.width),
          Side(caps.currentExtent.height, want_h, 720, caps.minImageExtent.height,
               caps.maxImageExtent.height)};
}

VkPresentModeKHR ChoosePresentMode(bool vsync, const std::vector<VkPresentModeKHR>& offered) {
  if (vsync) return VK_PRESENT_MODE_FIFO_KHR;
  for (VkPresentModeKHR m : {VK_PRESENT_MODE_MAILBOX_KHR, VK_PRESENT_MODE_IMMEDIATE_KHR})
    if (std::find(offered.begin(), offered.end(), m) != offered.end()) return m;
  return VK_PRESENT_MODE_FIFO_KHR;
}

VkSurfaceFormatKHR ChooseFormat(const std::vector<VkSurfaceFormatKHR>& offered) {
  for (const VkSurfaceFormatKHR& f : offered)
    if (f.format == VK_FORMAT_B8G8R8A8_UNORM || f.format == VK_FORMAT_R8G8B8A8_UNORM)
      return {f.format, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
  if (offered.empty()) return {VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
  return {offered.front().format, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
}

uint32_t ChooseImageCount(const VkSurfaceCapabilitiesKHR& caps) {
  // The extra image lets the application acquire one while the presentation engine holds its
  // minimum. A minimum of 2 gives 3; a minimum of 3 gives 4, or 3 if the maximum is 3.
  uint32_t n = std::max(caps.minImageCount + 1, 3u);
  if (caps.maxImageCount != 0 && n > caps.maxImageCount) n = caps.maxImageCount;
  return n;
}

DeviceChoice ChooseDevice(const std::vector<std::vector<FamilyInfo>>& devices) {
  for (size_t d = 0; d < devices.size(); ++d)
    for (size_t f = 0; f < devices[d].size(); ++f)
      if ((devices[d][f].flags & VK_QUEUE_GRAPHICS_BIT) && devices[d][f].presents)
        return {static_cast<int>(d), static_cast<uint32_t>(f)};
  return {};
}

}  // namespace gpu::vulkan

namespace gpu::vulkan {

// The width is limited first by the height, then by the window. For 4:3 in 1920x1080, aw is 1440,
// ah is 1080 and the corners are (240, 0) and (1680, 1080). In 800x1000 the width limits instead:
// 800x600 with y0 at 200. Fractions are cut off, and z runs from 0 to 1 as a 2D blit requires.
Letterbox LetterboxIn(uint32_t width, uint32_t height, bool widescreen) {
  const float aspect = widescreen ? 16.0f / 9.0f : 4.0f / 3.0f;
  const float aw = std::min(aspect * static_cast<float>(height), static_cast<float>(width));
  const float ah = aw / aspect;
  const int32_t x0 = static_cast<int32_t>((static_cast<float>(width) - aw) / 2);
  const int32_t y0 = static_cast<int32_t>((static_cast<float>(height) - ah) / 2);
  return {{x0, y0, 0}, {static_cast<int32_t>(aw) + x0, static_cast<int32_t>(ah) + y0, 1}};
}

}  // namespace gpu::vulkan
