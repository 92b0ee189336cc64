// Guest render targets and depth buffers as Vulkan images at the render
// scale, and the framebuffers that pair them.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "runtime/app/log.h"
#include "runtime/gpu/shaders/hash.h"
#include "runtime/gpu/vulkan/backend.h"
#include "runtime/kernel/memory.h"

namespace gpu::vulkan {
namespace {

// Guest addresses have 32 bits, so bit 63 is free to tell a depth buffer from a colour target at
// the same address.
constexpr uint64_t kDepthKey = 1ull << 63;

// Address 0x1000 gives 0x1000 for colour and 0x8000000000001000 for depth. BindStage looks
// textures up in targets_ by the bare address, so colour keys must stay equal to the address;
// depth buffers are then not found that way.
uint64_t TargetKey(uint32_t data, bool depth) {
  return (depth ? kDepthKey : 0) | data;
}

// Doubling one handle keeps a swapped pair from hashing alike, but different pairs can still meet:
// colour 0x10 with depth 0x20 gives 0x50, and so does colour 0x50 without depth. EnsureFramebuffer
// therefore compares the views too.
uint64_t FramebufferHash(VkImageView color, VkImageView depth) {
  return (2 * reinterpret_cast<uint64_t>(depth)) ^ reinterpret_cast<uint64_t>(color);
}

}  // namespace

// Layout changes of a combined depth and stencil image name both aspects, so the stencil bit is
// added for the formats that have one.
VkImageAspectFlags DepthAspect(VkFormat format) {
  const bool stencil = format == VK_FORMAT_D16_UNORM_S8_UINT ||
                       format == VK_FORMAT_D24_UNORM_S8_UINT ||
                       format == VK_FORMAT_D32_SFLOAT_S8_UINT;
  return VK_IMAGE_ASPECT_DEPTH_BIT | (stencil ? VK_IMAGE_ASPECT_STENCIL_BIT : 0);
}

// Looks up by address and kind alone and creates nothing; the size of the surface is not compared,
// as it is in EnsureTarget.
const Target* VulkanBackend::FindTarget(const Surface& surface, bool depth) const {
  const auto it = targets_.find(TargetKey(mem::VirtualFromPhysical(surface.data), depth));
  return it == targets_.end() ? nullptr : &it->second;
}

// Returns the target for a surface, making or replacing it when the address is new or the size
// differs. The pointer leads into targets_, so it must not be kept past a replacement of that
// entry or DropTargets. Null means an empty surface or an image that could not be made.
Target* VulkanBackend::EnsureTarget(const Surface& surface, bool depth) {
  if (surface.resource == 0 && surface.data == 0) return nullptr;
  const uint32_t a = mem::VirtualFromPhysical(surface.data);
  unsigned w, h;
  SurfaceSize(surface, w, h);
  const uint64_t key = TargetKey(a, depth);
  auto it = targets_.find(key);
  if (it != targets_.end() && it->second.width == w && it->second.height == h) return &it->second;
  if (it != targets_.end()) {
    // Re-described at another size: the old images wait for the frames that
    // may still use them.
    DestroyTarget(it->second, true);
    targets_.erase(it);
  }
  Target t;
  t.depth = depth;
  t.format = depth ? depth_format_ : VK_FORMAT_B8G8R8A8_UNORM;
  // The guest's own size is kept beside the scaled one, because the next lookup compares guest
  // sizes.
  t.width = w;
  t.height = h;
  // At scale 1.5 a width of 641 becomes 961.5 and rounds to 962. At 0.25 a width of 1 rounds to 0
  // and is raised to 1, as an image cannot have a zero side.
  t.scaled_width = static_cast<uint32_t>(std::max(1L, std::lround(render_scale_ * w)));
  t.scaled_height = static_cast<uint32_t>(std::max(1L, std::lround(render_scale_ * h)));
  t.data = a;
  TextureDesc desc;
  if (DescribeSurface(surface, desc)) {
    t.guest_format = desc.format;
    t.pitch = desc.pitch;
  }
  // A depth buffer is a transfer source for its read-back.
  const VkImageUsageFlags usage =
      depth ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT |
                  VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT
            : VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT |
                  VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  const VkImageAspectFlags aspect =
      depth ? DepthAspect(t.format) : VkImageAspectFlags{VK_IMAGE_ASPECT_COLOR_BIT};
  if (!CreateImage(t.format, t.scaled_width, t.scaled_height, usage, aspect, t.image, t.memory,
                   &t.view)) {
    logx::Write(logx::kInfo, "vulkan: EnsureTarget failed for 0x%08X", a);
    // Nothing was stored, so the next call for this surface tries again.
    return nullptr;
  }
  logx::Write(logx::kTrace, "vulkan: created Target data=0x%08X %ux%u (depth=%d format=%d)", a, w,
              h, depth ? 1 : 0, t.format);
  return &targets_.insert_or_assign(key, t).first->second;
}

// Expects an address already in the virtual form that the keys use; unlike FindTarget it converts
// nothing.
Target* VulkanBackend::DepthTargetAt(uint32_t address) {
  const auto it = targets_.find(TargetKey(address, true));
  return it == targets_.end() ? nullptr : &it->second;
}

// Deferred hands the objects to Retire, for frames that may still use them; otherwise they are
// destroyed at once, which needs an idle device. The entry stays in targets_, so callers erase it
// themselves.
void VulkanBackend::DestroyTarget(Target& t, bool deferred) {
  // Must come before the views go: framebuffers_ matches by view handle, and Vulkan may give a
  // destroyed handle's value to a new view.
  ForgetView(t.view);
  ForgetView(t.copy_view);
  if (deferred) {
    Retire(t.image, t.memory, t.view);
    Retire(t.copy_image, t.copy_memory, t.copy_view);
    Retire(VK_NULL_HANDLE, VK_NULL_HANDLE, t.depth_view);
    Retire(VK_NULL_HANDLE, VK_NULL_HANDLE, t.stencil_view);
  } else {
    for (auto [image, memory, view] : {std::tuple{t.image, t.memory, t.view},
                                       std::tuple{t.copy_image, t.copy_memory, t.copy_view},
                                       std::tuple{VkImage{}, VkDeviceMemory{}, t.depth_view},
                                       std::tuple{VkImage{}, VkDeviceMemory{}, t.stencil_view}}) {
      if (view) vkDestroyImageView(device_, view, nullptr);
      if (image) vkDestroyImage(device_, image, nullptr);
      if (memory) vkFreeMemory(device_, memory, nullptr);
    }
  }
  // Cleared handles make a second call harmless to the objects already given up.
  t = Target{};
}

void VulkanBackend::DropTargets() {
  // An open pass may be drawing into one of these targets, so it is ended before they are given
  // up.
  EndRenderPass();
  for (auto& [key, t] : targets_) DestroyTarget(t, true);
  targets_.clear();
}

// Finds or makes the framebuffer for a pair of views. A failure gives null and is not stored, so
// it is tried again.
VkFramebuffer VulkanBackend::EnsureFramebuffer(const Target& color, const Target* depth) {
  const VkImageView depth_view = depth ? depth->view : VK_NULL_HANDLE;
  const uint64_t hash = FramebufferHash(color.view, depth_view);
  auto range = framebuffers_.equal_range(hash);
  for (auto it = range.first; it != range.second; ++it)
    if (it->second.color == color.view && it->second.depth == depth_view)
      return it->second.framebuffer;
  const VkImageView views[2] = {color.view, depth_view};
  VkFramebufferCreateInfo info{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
  // The pass must match the number of attachments; without depth the second, null view is not
  // counted.
  info.renderPass = depth ? depth_pass_ : color_pass_;
  info.attachmentCount = depth ? 2 : 1;
  info.pAttachments = views;
  // The size comes from the colour target, so a depth target paired with it must be at least as
  // large.
  info.width = color.scaled_width;
  info.height = color.scaled_height;
  info.layers = 1;
  VkFramebuffer fb;
  if (vkCreateFramebuffer(device_, &info, nullptr, &fb) != VK_SUCCESS) {
    logx::Write(logx::kInfo, "vulkan: EnsureFramebuffer vkCreateFramebuffer failed");
    return VK_NULL_HANDLE;
  }
  framebuffers_.emplace(hash, FramebufferEntry{color.view, depth_view, fb});
  return fb;
}

void VulkanBackend::CopyOwnTarget(Target& t) {
  VkCommandBuffer cmd = commands_[frame_];
  const VkImageAspectFlags aspect = t.depth ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
  if (!t.copy_image) {
    if (!CreateImage(t.format, t.scaled_width, t.scaled_height,
                     VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT, aspect,
                     t.copy_image, t.copy_memory, &t.copy_view))
      return;
    t.copy_layout = VK_IMAGE_LAYOUT_UNDEFINED;
  }
  // Image copies are not allowed inside a render pass, so the open one ends here.
  EndRenderPass();
  // The layout changes cover stencil as well, while the copy itself moves only depth.
  const VkImageAspectFlags full =
      t.depth ? DepthAspect(t.format) : VkImageAspectFlags{VK_IMAGE_ASPECT_COLOR_BIT};
  Transition(cmd, t.image, t.layout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, full);
  // The target is left as a transfer source, and this record is what tells later code to change
  // the layout before drawing into it again.
  t.layout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
  Transition(cmd, t.copy_image, t.copy_layout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, full);
  VkImageCopy copy{};
  copy.srcSubresource = {aspect, 0, 0, 1};
  copy.dstSubresource = {aspect, 0, 0, 1};
  copy.extent = {t.scaled_width, t.scaled_height, 1};
  vkCmdCopyImage(cmd, t.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, t.copy_image,
                 VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);
  Transition(cmd, t.copy_image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
             VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, full);
  t.copy_layout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
}

}  // namespace gpu::vulkan
