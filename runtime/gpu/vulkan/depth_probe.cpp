// How a device's samples of a 24-bit unorm depth read: the read-back's pass
// turns a sample into the stored depth, which is exact only when it knows
// how the device converted the depth into a float. Known depths are copied
// into a small image and passed through the pass under each way in turn;
// the first that gives them all back is kept.
#include <cstring>
#include <utility>

#include "runtime/app/log.h"
#include "runtime/gpu/vulkan/backend.h"

namespace gpu::vulkan {
namespace {

// Depths where the ways differ (about 0x800000 and above 0xC00000), at the
// ends and between. (Sampled as depth * (1 / 0xFFFFFF), 0xFFFFFE and
// 0xFFFFFF give the same float, which reads as 0xFFFFFF.)
constexpr uint32_t kProbeDepths[] = {0,        1,        2,        0x3FFFFF, 0x400001, 0x7FFFFF,
                                     0x800000, 0x800001, 0xAAAAAB, 0xBFFFFF, 0xC00000, 0xC00A5E,
                                     0xD55555, 0xE00001, 0xFFFFFD, 0xFFFFFF};
constexpr uint32_t kProbes = sizeof(kProbeDepths) / sizeof(kProbeDepths[0]);

}  // namespace

uint32_t VulkanBackend::ProbeD24Samples() {
  Target probe;
  probe.format = depth_format_;
  VkBuffer upload = VK_NULL_HANDLE, out = VK_NULL_HANDLE;
  VkDeviceMemory upload_memory = VK_NULL_HANDLE, out_memory = VK_NULL_HANDLE;
  void *upload_mapped = nullptr, *out_mapped = nullptr;
  const uint32_t stencil_at = kProbes * 4, bytes = kProbes * 4;
  uint32_t found = kDepthReduceUnit;
  bool exact = false;
  if (CreateImage(depth_format_, kProbes, 1,
                  VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT |
                      VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT,
                  DepthAspect(depth_format_), probe.image, probe.memory, nullptr) &&
      EnsureDepthViews(probe) &&
      CreateHostBuffer(stencil_at + kProbes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, upload,
                       upload_memory, upload_mapped) &&
      CreateHostBuffer(bytes, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, out, out_memory, out_mapped,
                       true)) {
    auto* staged = static_cast<uint8_t*>(upload_mapped);
    std::memcpy(staged, kProbeDepths, sizeof(kProbeDepths));
    for (uint32_t i = 0; i < kProbes; ++i) staged[stencil_at + i] = static_cast<uint8_t>(i);
    DepthReduceParams params;
    uint32_t groups_x = 0, groups_y = 0;
    bool uploaded = false;
    for (uint32_t way : {kDepthReduceUnit, kDepthReduceScaled24}) {
      PlanDepthReduce(kProbes, 1, kProbes, 1, 4, depth_format_, way, params, groups_x, groups_y);
      std::memset(out_mapped, 0, bytes);
      const bool ran = RunOnce([&](VkCommandBuffer cmd) {
        if (!uploaded) {
          const VkImageAspectFlags aspects = DepthAspect(depth_format_);
          Transition(cmd, probe.image, VK_IMAGE_LAYOUT_UNDEFINED,
                     VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, aspects);
          VkBufferImageCopy regions[2]{};
          regions[0].imageSubresource = {VK_IMAGE_ASPECT_DEPTH_BIT, 0, 0, 1};
          regions[0].imageExtent = {kProbes, 1, 1};
          regions[1] = regions[0];
          regions[1].bufferOffset = stencil_at;
          regions[1].imageSubresource.aspectMask = VK_IMAGE_ASPECT_STENCIL_BIT;
          vkCmdCopyBufferToImage(cmd, upload, probe.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 2,
                                 regions);
          Transition(cmd, probe.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, kDepthSampled,
                     aspects);
        }
        RecordDepthReduce(cmd, probe.depth_view, probe.stencil_view, out, bytes, params, groups_x,
                          groups_y);
      });
      if (!ran) break;
      uploaded = true;
      const auto* words = static_cast<const uint32_t*>(out_mapped);
      bool all = true;
      for (uint32_t i = 0; i < kProbes; ++i) all &= words[i] == (kProbeDepths[i] << 8 | i);
      if (all) {
        found = way;
        exact = true;
        break;
      }
    }
  }
  if (!exact)
    logx::Write(logx::kInfo,
                "vulkan: this device's D24 depth samples are not exact; depth read back within "
                "a step");
  else
    logx::Write(logx::kInfo, "vulkan: D24 depth samples read %s",
                found == kDepthReduceUnit ? "as depth / 0xFFFFFF" : "as depth * (1 / 0xFFFFFF)");
  for (auto [buffer, memory] : {std::pair{upload, upload_memory}, std::pair{out, out_memory}}) {
    if (buffer) vkDestroyBuffer(device_, buffer, nullptr);
    if (memory) vkFreeMemory(device_, memory, nullptr);
  }
  DestroyTarget(probe, false);
  return found;
}

}  // namespace gpu::vulkan
