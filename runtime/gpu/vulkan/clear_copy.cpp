// Clears of guest targets, copies (done in guest memory), and the thin
// operations.
#include <cstring>

#include "runtime/app/log.h"
#include "runtime/gpu/dirty/dirty.h"
#include "runtime/gpu/texture/surface_copy.h"
#include "runtime/gpu/vulkan/backend.h"
#include "runtime/gpu/vulkan/draw_constants.h"

namespace gpu::vulkan {
namespace {

// Records colour and depth clears into the frame's command buffer as transfer commands, while
// surface copies go through guest memory instead. Each entry point first makes memo_ forget, even
// when it then returns early. Clear marks a depth target as written, and Sync uses that mark to
// choose between reading the depth back and just waiting for the device.
constexpr uint32_t kClearColor = 0xF0, kClearDepth = 1, kClearStencil = 2;
constexpr uint64_t kLoggedClears = 10;

}  // namespace

void VulkanBackend::Clear(const State& state, uint32_t, const void*, uint32_t flags, uint32_t color,
                          float z, uint32_t stencil) {
  memo_.Forget();
  if (!device_) return;
  if (++clear_count_ <= kLoggedClears)
    logx::Write(logx::kTrace, "vulkan: Clear #%llu color=0x%08X flags=0x%X z=%f stencil=%u",
                static_cast<unsigned long long>(clear_count_), color, flags, z, stencil);
  BeginFrame();
  // Image clears are not allowed inside a render pass, so an open one has to end before they are
  // recorded.
  EndRenderPass();
  VkCommandBuffer cmd = commands_[frame_];
  if (flags & kClearColor) {
    if (Target* t = EnsureTarget(state.render_target, false)) {
      Transition(cmd, t->image, t->layout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                 VK_IMAGE_ASPECT_COLOR_BIT);
      // The tracked layout must follow the barrier, because the next transition of this image
      // names it as the old layout.
      t->layout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
      VkClearColorValue value;
      ColorOf(color, value.float32);
      const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
      vkCmdClearColorImage(cmd, t->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &value, 1, &range);
      t->written = true;
      t->epoch = DirtyEpoch(t->data);
    }
  }
  if (flags & (kClearDepth | kClearStencil)) {
    if (Target* t = EnsureTarget(state.depth_surface, true)) {
      const VkImageAspectFlags has = DepthAspect(t->format);
      VkImageAspectFlags aspect = 0;
      if (flags & kClearDepth) aspect |= VK_IMAGE_ASPECT_DEPTH_BIT;
      // With a format that has no stencil, flags 3 clear depth alone, and flags 2 leave aspect at
      // 0, so nothing is recorded and the layout stays as it was.
      if (flags & kClearStencil) aspect |= has & VK_IMAGE_ASPECT_STENCIL_BIT;
      if (aspect) {
        // The layout is the whole image's, so the barrier names every aspect.
        Transition(cmd, t->image, t->layout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, has);
        t->layout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
        const VkClearDepthStencilValue value{z, stencil};
        const VkImageSubresourceRange range{aspect, 0, 1, 0, 1};
        vkCmdClearDepthStencilImage(cmd, t->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &value, 1,
                                    &range);
        t->written = true;
      }
    }
  }
}

void VulkanBackend::Copy(const Surface& source, const Surface& destination, uint32_t count,
                         uint32_t rects, uint32_t points) {
  memo_.Forget();
  if (++copy_count_ <= kLoggedClears)
    logx::Write(logx::kTrace, "vulkan: Copy #%llu count=%u",
                static_cast<unsigned long long>(copy_count_), count);
  if (frame_begun_) EndRenderPass();
  CopySurfaceMemory(source, destination, count, rects, points);
}

void VulkanBackend::Sync(uint32_t address, uint32_t) {
  memo_.Forget();
  if (!device_) return;
  // A depth buffer comes back into guest memory; colour targets do not.
  Target* depth = DepthTargetAt(address);
  // A read-back that succeeds has already waited for its work; when it returns false, the plain
  // device wait below still runs.
  if (depth != nullptr && depth->written && ReadBackDepth(*depth)) return;
  vkDeviceWaitIdle(device_);
}

void VulkanBackend::Flush() {
  memo_.Forget();
  if (queue_) vkQueueWaitIdle(queue_);
}

void VulkanBackend::SetGamma(const uint8_t* ramp) {
  memo_.Forget();
  // The ramp must hold at least gamma_.size() bytes, since that many are read unconditionally.
  std::memcpy(gamma_.data(), ramp, gamma_.size());
}

}  // namespace gpu::vulkan
