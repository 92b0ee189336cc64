// The end of a frame: the guest's front buffer (its target, or guest memory
// the CPU wrote) letterboxed into the window, the UI layer over it, one
// submission and one present.
#include <cmath>
#include <cstring>

#include "runtime/app/enhancements.h"
#include "runtime/app/log.h"
#include "runtime/app/settings/settings.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/gpu/backend/create.h"
#include "runtime/gpu/dirty/dirty.h"
#include "runtime/gpu/texture/decode.h"
#include "runtime/gpu/vulkan/backend.h"
#include "runtime/gpu/vulkan/setup.h"
#include "runtime/kernel/memory.h"

namespace gpu::vulkan {
namespace {

// Uploads are traced only while present_number_ is at most this, to keep the log short.
constexpr uint64_t kLoggedUploads = 10;
// Seconds over which frames are counted before fps_ is refreshed.
constexpr double kFpsWindow = 0.5;

}  // namespace

// Leaves the image in the transfer-destination layout, which both the blit and the transition in
// ShowFrame expect.
void VulkanBackend::ClearSwapchain(VkImage dest) {
  VkCommandBuffer cmd = commands_[frame_];
  // Starting from UNDEFINED lets the driver drop the old contents, which is fine because the clear
  // covers the whole image.
  Transition(cmd, dest, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
             VK_IMAGE_ASPECT_COLOR_BIT);
  const VkClearColorValue black{{0, 0, 0, 1}};
  const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  vkCmdClearColorImage(cmd, dest, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &black, 1, &range);
}

// The source must already be in the transfer-source layout. The whole of it is scaled into the
// letterbox, and the clear beforehand is what makes the bars black.
void VulkanBackend::BlitToSwapchain(VkImage source, uint32_t w, uint32_t h, VkImage dest) {
  VkCommandBuffer cmd = commands_[frame_];
  ClearSwapchain(dest);
  // The clear and the blit both write the image.
  VkMemoryBarrier order{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
  order.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
  order.dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
  vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 1,
                       &order, 0, nullptr, 0, nullptr);
  const Letterbox box = LetterboxIn(swap_width_, swap_height_, app::Widescreen());
  VkImageBlit blit{};
  blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  blit.srcOffsets[1] = {static_cast<int32_t>(w), static_cast<int32_t>(h), 1};
  blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  blit.dstOffsets[0] = box.from;
  blit.dstOffsets[1] = box.to;
  vkCmdBlitImage(cmd, source, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, dest,
                 VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit,
                 enhancements::Get().anti_aliasing ? VK_FILTER_LINEAR : VK_FILTER_NEAREST);
}

// Finds the picture in guest memory, copies it through the staging buffer into present_image_ and
// blits that. The resource's own description is tried first, then the raw surface address. On
// every path, failures included, the swap image ends up in the transfer-destination layout, so
// ShowFrame can go on the same way.
void VulkanBackend::PresentFromMemory(const Surface& front, VkImage dest) {
  const uint32_t a = mem::VirtualFromPhysical(front.data);
  uint32_t w = 640, h = 480, pitch = 0;
  const uint8_t* source = nullptr;
  TextureDesc desc;
  if (front.resource && Describe(front.resource, desc)) {
    w = desc.width;
    h = desc.height;
    if (desc.data) {
      if (desc.linear) {
        // A missing pitch means tightly packed rows of 4-byte pixels. The product is taken in 64
        // bits so that a large size cannot wrap before the bounds check.
        pitch = desc.pitch ? desc.pitch : w * 4;
        if (guest::Fits(desc.data, uint64_t{pitch} * h)) source = guest::Host(desc.data);
      } else {
        unsigned p = 0;
        // Textures that are not linear are decoded into decoded_, and the decoder reports the row
        // pitch of its output in p.
        if (DecodeLevel(desc, 0, 0, guest::Host(desc.data), nullptr, decoded_, p) &&
            !decoded_.empty()) {
          source = decoded_.data();
          pitch = p;
        }
      }
    }
  }
  // Reached when the resource gave no usable pixels. The size then comes from the surface, and
  // rows are assumed to be packed at 4 bytes per pixel.
  if (!source && front.data) {
    unsigned sw, sh;
    SurfaceSize(front, sw, sh);
    w = sw;
    h = sh;
    pitch = w * 4;
    if (guest::Fits(a, uint64_t{pitch} * h)) source = guest::Host(a);
  }
  if (present_number_ <= kLoggedUploads)
    logx::Write(logx::kTrace,
                "vulkan: Present CPU upload #%llu header=0x%08X data=0x%08X (src_px=%p %ux%u "
                "pitch=%u)",
                static_cast<unsigned long long>(present_number_), front.resource, front.data,
                static_cast<const void*>(source), w, h, pitch);
  const uint64_t bytes = uint64_t{w} * h * 4;
  // A pitch below w * 4 cannot hold a row of 4-byte pixels, and copying it would run each row into
  // the next. For w = 640 the pitch must be at least 2560.
  if (!source || w == 0 || h == 0 || pitch < w * 4) {
    ClearSwapchain(dest);
    return;
  }
  // The staging buffer and the present image are shared by every frame: the
  // frame that last read them must be done before they are written again or
  // replaced. At this frame's own index that frame was waited for when this
  // one began, and this frame's fence signals only at its own submission.
  if (staging_frame_ >= 0 && static_cast<uint32_t>(staging_frame_) != frame_)
    vkWaitForFences(device_, 1, &in_flight_[staging_frame_], VK_TRUE, UINT64_MAX);
  // No frame owns the staging buffer from here until the copy is certain to be recorded, so the
  // early returns leave nothing to wait for.
  staging_frame_ = -1;
  if (!EnsureStagingBuffer(bytes)) {
    ClearSwapchain(dest);
    return;
  }
  if (!present_image_ || present_width_ != w || present_height_ != h) {
    // The old image may still be in use by an earlier frame, so it is retired instead of destroyed
    // here.
    Retire(present_image_, present_memory_, VK_NULL_HANDLE);
    // The zero size makes a failed creation retry: w and h are known to be nonzero, so the next
    // present sees a mismatch.
    present_width_ = present_height_ = 0;
    if (!CreateImage(VK_FORMAT_B8G8R8A8_UNORM, w, h,
                     VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT,
                     VK_IMAGE_ASPECT_COLOR_BIT, present_image_, present_memory_, nullptr)) {
      ClearSwapchain(dest);
      return;
    }
    present_width_ = w;
    present_height_ = h;
  }
  staging_frame_ = static_cast<int>(frame_);
  auto* out = static_cast<uint8_t*>(staging_mapped_);
  // The staging rows are always tight, because a copy region with no row length means packed rows.
  // At 640x480 with pitch 2560 one copy moves 1228800 bytes; with a larger pitch, row r is read at
  // r * pitch and written at r * 2560.
  if (pitch == w * 4)
    std::memcpy(out, source, bytes);
  else
    for (uint32_t r = 0; r < h; ++r)
      std::memcpy(out + uint64_t{r} * w * 4, source + uint64_t{r} * pitch, w * 4);
  VkCommandBuffer cmd = commands_[frame_];
  Transition(cmd, present_image_, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
             VK_IMAGE_ASPECT_COLOR_BIT);
  VkBufferImageCopy copy{};
  copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  copy.imageExtent = {w, h, 1};
  vkCmdCopyBufferToImage(cmd, staging_, present_image_, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1,
                         &copy);
  // BlitToSwapchain reads its source in this layout.
  Transition(cmd, present_image_, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
             VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_ASPECT_COLOR_BIT);
  BlitToSwapchain(present_image_, w, h, dest);
}

// Adds a copy of the finished swap image to the frame's commands. The pixels arrive only once the
// frame has run, so ReadCapture waits before reading them.
void VulkanBackend::RecordCapture(VkCommandBuffer cmd, VkImage image) {
  const uint64_t bytes = uint64_t{swap_width_} * swap_height_ * 4;
  if (!swap_readable_) return;
  if (!capture_ || capture_width_ != swap_width_ || capture_height_ != swap_height_) {
    // An earlier frame may still be writing the old buffer, so the device must be idle before it
    // is destroyed.
    vkDeviceWaitIdle(device_);
    if (capture_) vkDestroyBuffer(device_, capture_, nullptr);
    if (capture_memory_) vkFreeMemory(device_, capture_memory_, nullptr);
    if (!CreateHostBuffer(bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT, capture_, capture_memory_,
                          capture_mapped_))
      return;
    capture_width_ = swap_width_;
    capture_height_ = swap_height_;
  }
  // This is the layout the image has after the present pass. It is restored after the copy,
  // because presenting requires it.
  const VkImageLayout final_layout =
      options_.offscreen ? VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL : VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
  Transition(cmd, image, final_layout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
             VK_IMAGE_ASPECT_COLOR_BIT);
  VkBufferImageCopy copy{};
  copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  copy.imageExtent = {swap_width_, swap_height_, 1};
  vkCmdCopyImageToBuffer(cmd, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, capture_, 1, &copy);
  Transition(cmd, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, final_layout,
             VK_IMAGE_ASPECT_COLOR_BIT);
  captured_ = true;
}

// Hands out each capture once: the flag is cleared, so a second call returns false until another
// capture has been recorded. Pixels are 4 bytes each, in the swap image's own channel order.
bool VulkanBackend::ReadCapture(std::vector<uint8_t>& pixels, uint32_t& width, uint32_t& height) {
  if (!device_ || !captured_) return false;
  vkDeviceWaitIdle(device_);
  width = capture_width_;
  height = capture_height_;
  const auto* p = static_cast<const uint8_t*>(capture_mapped_);
  pixels.assign(p, p + uint64_t{width} * height * 4);
  captured_ = false;
  return true;
}

void VulkanBackend::Present(const Surface& front) {
  // A new present looks at every texture again, and may rebuild targets.
  memo_.Forget();
  if (!device_) return;
  present_number_ += 1;
  BeginFrame();
  // The clears, copies and blits that follow are not allowed inside a render pass, so one left
  // open by the last draw is closed first.
  EndRenderPass();
  // Without an image (a minimised window, a swap chain that could not be
  // made) the game goes on and nothing is shown; the frame ends as any other,
  // so objects retired meanwhile are still released.
  if (AcquireSwapImage())
    ShowFrame(front);
  else
    SubmitUnshown();
  ++frames_submitted_;

  ++fps_frames_;
  const auto now = std::chrono::steady_clock::now();
  const double elapsed = std::chrono::duration<double>(now - fps_since_).count();
  // 30 frames in 0.5 seconds give 60. Dividing by the measured time keeps the figure right when
  // the window runs long.
  if (elapsed >= kFpsWindow) {
    fps_ = static_cast<double>(fps_frames_) / elapsed;
    fps_frames_ = 0;
    fps_since_ = now;
  }
  // Both calls may destroy or replace objects that the frame used, so they come after its
  // submission, when no command buffer is being recorded.
  ApplyRenderScale();
  CheckResize();
  shaders_->SaveAsync(present_number_, pipeline_cache_, pipelines_.size());
  // Advanced last, since the submission and present above use the command buffer, fence and
  // semaphores of the current index.
  frame_ = (frame_ + 1) % kFrames;
  frame_begun_ = false;
}

// Returns whether the real work was queued. On false the commands did not run, and neither did
// their semaphore signals, so the caller must not present.
bool VulkanBackend::SubmitFrame(const VkSubmitInfo& submit) {
  if (Check(vkQueueSubmit(queue_, 1, &submit, in_flight_[frame_]), "frame submit")) return true;
  // The fence must still signal, or the frame's next begin waits forever.
  const VkSubmitInfo empty{VK_STRUCTURE_TYPE_SUBMIT_INFO};
  Check(vkQueueSubmit(queue_, 1, &empty, in_flight_[frame_]), "empty submit");
  return false;
}

void VulkanBackend::SubmitUnshown() {
  // What was recorded still runs, so every layout the targets carry stays
  // true.
  VkCommandBuffer cmd = commands_[frame_];
  Check(vkEndCommandBuffer(cmd), "command buffer end");
  // No semaphores here: no image was acquired, so there is nothing to wait for and no present to
  // signal.
  VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
  submit.commandBufferCount = 1;
  submit.pCommandBuffers = &cmd;
  SubmitFrame(submit);
}

// Records and submits the visible frame: the picture from a GPU target or guest memory, the UI
// over it, an optional capture, then the present.
void VulkanBackend::ShowFrame(const Surface& front) {
  VkCommandBuffer cmd = commands_[frame_];
  const VkImage dest = swap_images_[acquired_];
  const uint32_t a = mem::VirtualFromPhysical(front.data);
  Target* target = nullptr;
  if (auto it = targets_.find(a); it != targets_.end()) {
    Target& t = it->second;
    const uint64_t e = DirtyEpoch(a);
    const bool newer = e > t.epoch;
    if (newer) {
      // The CPU wrote the front buffer after the GPU did: show guest memory
      // until the next draw or clear into it.
      t.epoch = e;
      // With the flag cleared, later frames also take the guest memory path, even though the
      // epochs now match.
      t.written = false;
    }
    if (t.image && !newer && t.written) target = &t;
  }
  if (target) {
    Transition(cmd, target->image, target->layout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
               VK_IMAGE_ASPECT_COLOR_BIT);
    // The stored layout must follow each transition, because the next one on this target uses it
    // as its starting layout.
    target->layout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
    BlitToSwapchain(target->image, target->scaled_width, target->scaled_height, dest);
  } else {
    PresentFromMemory(front, dest);
  }
  // Both branches leave the image as a transfer destination, so one transition serves them both.
  Transition(cmd, dest, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
             VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_ASPECT_COLOR_BIT);

  VkRenderPassBeginInfo begin{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
  begin.renderPass = present_pass_;
  begin.framebuffer = swap_framebuffers_[acquired_];
  begin.renderArea = {{0, 0}, {swap_width_, swap_height_}};
  vkCmdBeginRenderPass(cmd, &begin, VK_SUBPASS_CONTENTS_INLINE);
  DrawUi(cmd);
  vkCmdEndRenderPass(cmd);
  // Placed after the UI pass, so the capture includes the UI, and before the command buffer is
  // closed.
  if (capture_requested_) {
    capture_requested_ = false;
    RecordCapture(cmd, dest);
  }

  Check(vkEndCommandBuffer(cmd), "command buffer end");
  const VkPipelineStageFlags wait_stage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
  VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
  submit.commandBufferCount = 1;
  submit.pCommandBuffers = &cmd;
  // Offscreen there is no acquire and no present, so neither semaphore has a partner.
  if (!options_.offscreen) {
    submit.waitSemaphoreCount = 1;
    submit.pWaitSemaphores = &image_available_[frame_];
    submit.pWaitDstStageMask = &wait_stage;
    submit.signalSemaphoreCount = 1;
    submit.pSignalSemaphores = &render_finished_[frame_];
  }
  const bool submitted = SubmitFrame(submit);
  // The present waits on render_finished_. After a failed submit nothing would signal it, so the
  // present is skipped.
  if (!options_.offscreen && submitted) {
    VkPresentInfoKHR present{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    present.waitSemaphoreCount = 1;
    present.pWaitSemaphores = &render_finished_[frame_];
    present.swapchainCount = 1;
    present.pSwapchains = &swapchain_;
    present.pImageIndices = &acquired_;
    vkQueuePresentKHR(queue_, &present);
  }
}

void VulkanBackend::ApplyRenderScale() {
  const float s = app::RenderScale(requested_height_);
  // The tolerance ignores rounding noise, which would otherwise throw away every target for no
  // visible change.
  if (std::fabs(s - render_scale_) <= 1e-4f) return;
  vkDeviceWaitIdle(device_);
  // Framebuffers refer to the targets' images, so they go first, and the device is idle so that
  // nothing is still in use. Both maps are emptied, and targets have to be made again at the new
  // scale.
  for (auto& [key, e] : framebuffers_) vkDestroyFramebuffer(device_, e.framebuffer, nullptr);
  framebuffers_.clear();
  for (auto& [key, t] : targets_) DestroyTarget(t, false);
  targets_.clear();
  // The remembered pass and framebuffer would otherwise match handles that no longer exist.
  open_pass_ = VK_NULL_HANDLE;
  open_framebuffer_ = VK_NULL_HANDLE;
  // Descriptor sets can point at views of the destroyed targets, so they are dropped along with
  // the pool's contents.
  sets_.clear();
  last_set_ = VK_NULL_HANDLE;
  last_set_key_ = {};
  Check(vkResetDescriptorPool(device_, descriptor_pool_, 0), "descriptor pool reset");
  sets_allocated_ = 0;
  render_scale_ = s;
  logx::Write(logx::kInfo, "vulkan: render scale now %.3fx", s);
}

void VulkanBackend::CheckResize() {
  // The exchange consumes the resize flag, so several resizes between two frames lead to one
  // check.
  if (options_.offscreen || !g_window_resized.exchange(false)) return;
  VkSurfaceCapabilitiesKHR caps;
  if (vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physical_, surface_, &caps) != VK_SUCCESS) return;
  const VkExtent2D e = caps.currentExtent;
  // A minimised window reports a zero size, for which no swap chain can be made; the old one is
  // kept.
  if (e.width == 0 || e.height == 0) return;
  // UINT32_MAX means the surface takes its size from the swap chain, so it does not count as a
  // change.
  const bool w_changed = e.width != UINT32_MAX && e.width != swap_width_;
  const bool h_changed = e.height != UINT32_MAX && e.height != swap_height_;
  if (w_changed || h_changed) RecreateSwapchain();
}

}  // namespace gpu::vulkan
