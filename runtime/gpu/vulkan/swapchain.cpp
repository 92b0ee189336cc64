// The window's swap chain (or, offscreen, three images of our own that stand
// in for it), the render pass that adds the UI layer, and their framebuffers.
#include <atomic>

#include "runtime/app/log.h"
#include "runtime/app/settings/settings.h"
#include "runtime/gpu/vulkan/backend.h"
#include "runtime/gpu/vulkan/setup.h"

namespace gpu::vulkan {
namespace {

// No swap chain can be made for a window without area: Windows reports a
// minimised window's surface as 0x0, with a largest extent of 0x0 too. All
// ones (the size left to us) is an area.
bool SurfaceHasArea(const VkSurfaceCapabilitiesKHR& caps) {
  return caps.currentExtent.width != 0 && caps.currentExtent.height != 0 &&
         caps.maxImageExtent.width != 0 && caps.maxImageExtent.height != 0;
}

}  // namespace

// Fills swap_images_ and swap_views_ and sets the swap size and format that CreateRenderPass and
// CreateFramebuffers read, so it runs before both. It appends to the lists offscreen, and appends
// the views in both cases, so they must be empty on entry. A false return can leave some images,
// views or the chain itself behind; DestroySwapchain clears up whatever was made.
bool VulkanBackend::CreateSwapchain() {
  if (options_.offscreen) {
    swap_width_ = options_.width;
    swap_height_ = options_.height;
    swap_format_ = VK_FORMAT_B8G8R8A8_UNORM;
    // Our own images are made with the transfer source usage below, so they can be read back
    // without asking a surface.
    swap_readable_ = true;
    for (uint32_t i = 0; i < kFrames; ++i) {
      VkImage image;
      VkDeviceMemory memory;
      VkImageView view;
      if (!CreateImage(swap_format_, swap_width_, swap_height_,
                       VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT |
                           VK_IMAGE_USAGE_TRANSFER_SRC_BIT,
                       VK_IMAGE_ASPECT_COLOR_BIT, image, memory, &view))
        return false;
      swap_images_.push_back(image);
      swap_memory_.push_back(memory);
      swap_views_.push_back(view);
    }
    logx::Write(logx::kInfo, "vulkan: offscreen frames created: %ux%u", swap_width_, swap_height_);
    return true;
  }
  // Asked anew on each call, because the size and limits of a surface follow its window.
  VkSurfaceCapabilitiesKHR caps;
  if (vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physical_, surface_, &caps) != VK_SUCCESS)
    return false;
  if (!SurfaceHasArea(caps)) {
    // Logged only on the way into the pause: swap_paused_ stays set through later failed tries and
    // is cleared once a swap chain is made.
    if (!swap_paused_)
      logx::Write(logx::kInfo, "vulkan: the window has no area; frames are not shown until it has");
    swap_paused_ = true;
    return false;
  }
  // Each list is asked for twice, first for its length and then for its contents. The second call
  // writes back how many entries it filled, and the resize drops any beyond that.
  uint32_t n = 0;
  vkGetPhysicalDeviceSurfaceFormatsKHR(physical_, surface_, &n, nullptr);
  std::vector<VkSurfaceFormatKHR> formats(n);
  vkGetPhysicalDeviceSurfaceFormatsKHR(physical_, surface_, &n, formats.data());
  formats.resize(n);
  vkGetPhysicalDeviceSurfacePresentModesKHR(physical_, surface_, &n, nullptr);
  std::vector<VkPresentModeKHR> modes(n);
  vkGetPhysicalDeviceSurfacePresentModesKHR(physical_, surface_, &n, modes.data());
  modes.resize(n);

  const VkExtent2D extent = ChooseExtent(caps, requested_width_, requested_height_);
  const VkSurfaceFormatKHR format = ChooseFormat(formats);
  const uint32_t count = ChooseImageCount(caps);
  // Asking for a usage that the surface does not support makes the create call invalid, so the
  // transfer source bit is added only where it is offered, and swap_readable_ records the outcome.
  swap_readable_ = (caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_SRC_BIT) != 0;
  VkSwapchainCreateInfoKHR info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
  info.surface = surface_;
  // This is a minimum: the driver may make more images, which is why their number is read back
  // after creation and not taken from count.
  info.minImageCount = count;
  info.imageFormat = format.format;
  info.imageColorSpace = format.colorSpace;
  info.imageExtent = extent;
  info.imageArrayLayers = 1;
  // Transfer reads let a test (or a capture) read back what was shown.
  info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT |
                    (swap_readable_ ? VK_IMAGE_USAGE_TRANSFER_SRC_BIT : 0);
  info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
  info.preTransform = caps.currentTransform;
  info.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
  // The vsync setting is read here, so a chain that already exists keeps the mode it was made
  // with.
  info.presentMode = ChoosePresentMode(app::Get().vsync, modes);
  info.clipped = VK_TRUE;
  const VkResult r = vkCreateSwapchainKHR(device_, &info, nullptr, &swapchain_);
  if (r != VK_SUCCESS) {
    // A null handle is how AcquireSwapImage and RecreateSwapchain's callers learn that there is no
    // chain, and it keeps DestroySwapchain from destroying one.
    swapchain_ = VK_NULL_HANDLE;
    // Tried again at every present while it fails.
    static std::atomic<uint32_t> s_logged{0};
    if (logx::FirstFew(s_logged, 8))
      logx::Write(logx::kInfo, "vulkan: vkCreateSwapchainKHR failed (%d)", r);
    return false;
  }
  swap_paused_ = false;
  swap_format_ = format.format;
  swap_width_ = extent.width;
  swap_height_ = extent.height;
  logx::Write(logx::kInfo, "vulkan: swapchain created: %ux%u (format %d, images %u)", swap_width_,
              swap_height_, swap_format_, count);
  // n is used again here, now for the number of images the chain really has. The images belong to
  // the chain; only the views made below are ours to destroy.
  vkGetSwapchainImagesKHR(device_, swapchain_, &n, nullptr);
  swap_images_.resize(n);
  vkGetSwapchainImagesKHR(device_, swapchain_, &n, swap_images_.data());
  for (VkImage image : swap_images_) {
    VkImageViewCreateInfo v{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    v.image = image;
    v.viewType = VK_IMAGE_VIEW_TYPE_2D;
    v.format = swap_format_;
    v.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    VkImageView view = VK_NULL_HANDLE;
    if (vkCreateImageView(device_, &v, nullptr, &view) != VK_SUCCESS) {
      logx::Write(logx::kInfo, "vulkan: swapchain image view failed");
      return false;
    }
    // Views are stored in image order, and CreateFramebuffers keeps that order, so one acquired
    // index fits all three lists.
    swap_views_.push_back(view);
  }
  return true;
}

// Built from swap_format_, so a swap chain or the offscreen images must have been made first.
// Framebuffers made from present_pass_ need views of that same format.
bool VulkanBackend::CreateRenderPass() {
  VkAttachmentDescription a{};
  a.format = swap_format_;
  a.samples = VK_SAMPLE_COUNT_1_BIT;
  // The image already holds the frame when the pass begins, and the UI is drawn over it. Clearing
  // or not caring here would lose the frame.
  a.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
  a.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  a.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
  a.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
  // With the load above, the contents survive only if the image really is in this layout, so it
  // must be moved there before the pass begins.
  a.initialLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  // Offscreen frames are read, not presented.
  a.finalLayout =
      options_.offscreen ? VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL : VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
  VkAttachmentReference ref{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
  VkSubpassDescription sub{};
  sub.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
  sub.colorAttachmentCount = 1;
  sub.pColorAttachments = &ref;
  VkSubpassDependency dep{};
  dep.srcSubpass = VK_SUBPASS_EXTERNAL;
  dep.dstSubpass = 0;
  // The frame may reach the image by a transfer or by drawing, so both kinds of write must be
  // finished and visible first. The destination includes reads because loading the attachment, and
  // blending onto it, read the old colour.
  dep.srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT;
  dep.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_TRANSFER_WRITE_BIT;
  dep.dstStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
  dep.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
  VkRenderPassCreateInfo info{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
  info.attachmentCount = 1;
  info.pAttachments = &a;
  info.subpassCount = 1;
  info.pSubpasses = &sub;
  info.dependencyCount = 1;
  info.pDependencies = &dep;
  if (vkCreateRenderPass(device_, &info, nullptr, &present_pass_) != VK_SUCCESS) {
    present_pass_ = VK_NULL_HANDLE;
    return false;
  }
  return true;
}

// Makes one framebuffer for each view at the full swap size. On failure the ones already made stay
// in the list for DestroySwapchain.
bool VulkanBackend::CreateFramebuffers() {
  for (VkImageView view : swap_views_) {
    VkFramebufferCreateInfo info{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
    info.renderPass = present_pass_;
    info.attachmentCount = 1;
    info.pAttachments = &view;
    info.width = swap_width_;
    info.height = swap_height_;
    info.layers = 1;
    VkFramebuffer fb;
    if (vkCreateFramebuffer(device_, &info, nullptr, &fb) != VK_SUCCESS) return false;
    swap_framebuffers_.push_back(fb);
  }
  return true;
}

// Needs the device to be done with these objects, since nothing is deferred here;
// RecreateSwapchain waits for that first. Lists, handle and size are reset at the end, so a second
// call finds nothing to destroy. The render pass is left alone.
void VulkanBackend::DestroySwapchain() {
  for (VkFramebuffer fb : swap_framebuffers_) vkDestroyFramebuffer(device_, fb, nullptr);
  for (VkImageView v : swap_views_) vkDestroyImageView(device_, v, nullptr);
  // Offscreen images and their memory are our own. Those of a swap chain go with the chain and
  // must not be destroyed one by one.
  if (options_.offscreen) {
    for (VkImage i : swap_images_) vkDestroyImage(device_, i, nullptr);
    for (VkDeviceMemory m : swap_memory_) vkFreeMemory(device_, m, nullptr);
  }
  if (swapchain_) vkDestroySwapchainKHR(device_, swapchain_, nullptr);
  swap_framebuffers_.clear();
  swap_views_.clear();
  swap_images_.clear();
  swap_memory_.clear();
  swapchain_ = VK_NULL_HANDLE;
  swap_width_ = swap_height_ = 0;
}

// Returns nothing: callers look at swapchain_, which is null after a failure. Offscreen images
// never go out of date, so they are kept.
void VulkanBackend::RecreateSwapchain() {
  if (!device_ || options_.offscreen) return;
  // Frames still in flight may use the old images, views and framebuffers, which are destroyed at
  // once below.
  vkDeviceWaitIdle(device_);
  DestroySwapchain();
  // A swap chain short of a view or a framebuffer is none at all: the next
  // present makes it again.
  if (!CreateSwapchain() || !CreateFramebuffers()) DestroySwapchain();
}

// Picks the image for this frame and puts its index in acquired_. False means that there is
// nothing to show this time; the next call starts afresh.
bool VulkanBackend::AcquireSwapImage() {
  if (options_.offscreen) {
    // Offscreen images are taken in turn, so with three of them the indices run 0, 1, 2, 0.
    acquired_ = offscreen_next_;
    offscreen_next_ = (offscreen_next_ + 1) % kFrames;
    return true;
  }
  if (!swapchain_) {
    // Looked at first, so that a minimised window costs no wait for the
    // device at every present.
    VkSurfaceCapabilitiesKHR caps;
    if (vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physical_, surface_, &caps) != VK_SUCCESS ||
        !SurfaceHasArea(caps))
      return false;
    RecreateSwapchain();
    if (!swapchain_) return false;
  }
  // Waits without limit for an image. The semaphore of the current frame is signalled when the
  // image may be written, so the work that writes it must wait on that semaphore.
  VkResult r = vkAcquireNextImageKHR(device_, swapchain_, UINT64_MAX, image_available_[frame_],
                                     VK_NULL_HANDLE, &acquired_);
  // The window changed under the chain. A failed acquire leaves the semaphore unsignalled, so the
  // same one serves the second try. There is only one such try: if the new chain is out of date as
  // well, this frame is not shown.
  if (r == VK_ERROR_OUT_OF_DATE_KHR) {
    RecreateSwapchain();
    if (!swapchain_) return false;
    r = vkAcquireNextImageKHR(device_, swapchain_, UINT64_MAX, image_available_[frame_],
                              VK_NULL_HANDLE, &acquired_);
  }
  // A suboptimal result still hands over an image and signals the semaphore, so it has to be used
  // like a success.
  return r == VK_SUCCESS || r == VK_SUBOPTIMAL_KHR;
}

}  // namespace gpu::vulkan
