// Bringing a depth buffer the GPU drew into back to guest memory, in the
// guest's own layout: the game reads depth values through a lock (a light
// hidden behind the scene stays unseen).
#include <atomic>
#include <cstring>

#include "runtime/app/log.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/guest_range.h"
#include "runtime/gpu/vulkan/backend.h"
#include "runtime/gpu/vulkan/depth_words.h"

namespace gpu::vulkan {

bool VulkanBackend::ReadBackDepth(Target& t) {
  const uint32_t guest_bytes = GuestDepthBytes(t.guest_format);
  if (guest_bytes == 0 || t.pitch < t.width * guest_bytes || !t.image) {
    static std::atomic<uint32_t> s_logged{0};
    if (logx::FirstFew(s_logged, 1))
      logx::Write(logx::kInfo, "vulkan: depth buffer %08X (format 0x%X) is not read back", t.data,
                  t.guest_format);
    return false;
  }
  const uint64_t span = uint64_t{t.pitch} * (t.height - 1) + uint64_t{t.width} * guest_bytes;
  if (t.height == 0 || !guest::CheckRange(t.data, span, "depth read-back")) return false;

  const uint64_t texels = uint64_t{t.scaled_width} * t.scaled_height;
  const uint32_t texel_bytes = HostDepthBytes(t.format);
  const VkImageAspectFlags aspects = DepthAspect(t.format);
  const bool stencil = (aspects & VK_IMAGE_ASPECT_STENCIL_BIT) != 0;
  // The stencil bytes follow the depth texels, on a four-byte boundary.
  const uint64_t stencil_at = (texels * texel_bytes + 3) & ~uint64_t{3};
  const uint64_t bytes = stencil_at + (stencil ? texels : 0);
  if (bytes > readback_size_) {
    if (readback_) vkDestroyBuffer(device_, readback_, nullptr);
    if (readback_memory_) vkFreeMemory(device_, readback_memory_, nullptr);
    readback_size_ = 0;
    if (!CreateHostBuffer(bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT, readback_, readback_memory_,
                          readback_mapped_))
      return false;
    readback_size_ = bytes;
  }

  BeginFrame();
  EndRenderPass();
  VkCommandBuffer cmd = commands_[frame_];
  Transition(cmd, t.image, t.layout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, aspects);
  t.layout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
  VkBufferImageCopy regions[2]{};
  regions[0].imageSubresource = {VK_IMAGE_ASPECT_DEPTH_BIT, 0, 0, 1};
  regions[0].imageExtent = {t.scaled_width, t.scaled_height, 1};
  regions[1] = regions[0];
  regions[1].bufferOffset = stencil_at;
  regions[1].imageSubresource.aspectMask = VK_IMAGE_ASPECT_STENCIL_BIT;
  vkCmdCopyImageToBuffer(cmd, t.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, readback_,
                         stencil ? 2 : 1, regions);
  VkMemoryBarrier to_host{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
  to_host.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
  to_host.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
  vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1,
                       &to_host, 0, nullptr, 0, nullptr);
  // Everything recorded so far runs now, the copy last.
  SubmitAndRestart();

  // Each guest pixel takes the texel under its top-left corner at the
  // render scale.
  const auto* depth = static_cast<const uint8_t*>(readback_mapped_);
  const uint8_t* stencils = depth + stencil_at;
  for (uint32_t y = 0; y < t.height; ++y) {
    const uint64_t sy = uint64_t{y} * t.scaled_height / t.height;
    uint8_t* row = guest::Host(t.data + y * t.pitch);
    for (uint32_t x = 0; x < t.width; ++x) {
      const uint64_t at = sy * t.scaled_width + uint64_t{x} * t.scaled_width / t.width;
      const uint32_t word = GuestDepthWord(
          t.guest_format, Depth24(t.format, depth + at * texel_bytes), stencil ? stencils[at] : 0);
      std::memcpy(row + x * guest_bytes, &word, guest_bytes);
    }
  }
  return true;
}

}  // namespace gpu::vulkan
