// The three frames in flight: their command buffers and fences, the shared
// dynamic buffer split into one region per frame, and the objects that wait
// for every frame that could still use them before they are destroyed.
#include <atomic>
#include <iterator>

#include "runtime/app/log.h"
#include "runtime/gpu/vulkan/backend.h"

namespace gpu::vulkan {

bool VulkanBackend::CreateCommandBuffers() {
  VkCommandPoolCreateInfo pool{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  // BeginFrame and SubmitAndRestart reset one buffer at a time, which Vulkan allows only for pools
  // made with this flag.
  pool.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
  pool.queueFamilyIndex = family_;
  if (vkCreateCommandPool(device_, &pool, nullptr, &command_pool_) != VK_SUCCESS) {
    command_pool_ = VK_NULL_HANDLE;
    return false;
  }
  VkCommandBufferAllocateInfo alloc{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  alloc.commandPool = command_pool_;
  alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  alloc.commandBufferCount = kFrames;
  return vkAllocateCommandBuffers(device_, &alloc, commands_.data()) == VK_SUCCESS;
}

bool VulkanBackend::CreateSyncObjects() {
  VkSemaphoreCreateInfo s{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
  VkFenceCreateInfo f{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
  // BeginFrame waits on the fence before the frame has ever been submitted. A fence created
  // unsignalled would block that first wait forever.
  f.flags = VK_FENCE_CREATE_SIGNALED_BIT;
  for (uint32_t i = 0; i < kFrames; ++i) {
    if (vkCreateSemaphore(device_, &s, nullptr, &image_available_[i]) != VK_SUCCESS ||
        vkCreateSemaphore(device_, &s, nullptr, &render_finished_[i]) != VK_SUCCESS ||
        vkCreateFence(device_, &f, nullptr, &in_flight_[i]) != VK_SUCCESS)
      return false;
  }
  return true;
}

bool VulkanBackend::CreateDynamicBuffer() {
  void* mapped = nullptr;
  // One buffer serves as copy source and as uniform, index and vertex data, so it needs all four
  // usages.
  if (!CreateHostBuffer(kDynamicSize,
                        VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT |
                            VK_BUFFER_USAGE_INDEX_BUFFER_BIT | VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                        dynamic_, dynamic_memory_, mapped))
    return false;
  dynamic_mapped_ = static_cast<uint8_t*>(mapped);
  logx::Write(logx::kInfo, "vulkan: dynamic buffer created (64MB host-visible/coherent)");
  return true;
}

// Passes the outcome on so that callers can branch on it. The counter is shared by all callers, so
// the limit of 16 applies to them together.
bool Check(VkResult result, const char* what) {
  if (result == VK_SUCCESS) return true;
  static std::atomic<uint32_t> s_logged{0};
  if (logx::FirstFew(s_logged, 16))
    logx::Write(logx::kError, "vulkan: %s failed (%d)", what, result);
  return false;
}

// Later calls within the same frame return at once. The order matters: the fence wait shows that
// the GPU is done with this frame's command buffer and region, and only then may either be reused.
void VulkanBackend::BeginFrame() {
  if (frame_begun_) return;
  Check(vkWaitForFences(device_, 1, &in_flight_[frame_], VK_TRUE, UINT64_MAX), "frame fence wait");
  Check(vkResetFences(device_, 1, &in_flight_[frame_]), "frame fence reset");
  Check(vkResetCommandBuffer(commands_[frame_], 0), "command buffer reset");
  VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  Check(vkBeginCommandBuffer(commands_[frame_], &begin), "command buffer begin");
  // A command buffer that has just begun carries no bindings over, so remembered ones no longer
  // hold.
  bound_.Forget();
  // Frame 1 owns the bytes from kRegionSize up to 2 * kRegionSize. Since they are about to be
  // rewritten, the generation moves on as well.
  dynamic_offset_ = frame_ * kRegionSize;
  ++upload_generation_;
  open_pass_ = VK_NULL_HANDLE;
  open_framebuffer_ = VK_NULL_HANDLE;
  frame_begun_ = true;
  ReleaseRetired(false);
}

void VulkanBackend::EndRenderPass() {
  if (!open_pass_) return;
  vkCmdEndRenderPass(commands_[frame_]);
  open_pass_ = VK_NULL_HANDLE;
  open_framebuffer_ = VK_NULL_HANDLE;
}

// Stalls until the GPU has run everything recorded so far, then reopens the same command buffer
// and region. The render pass is closed first because a command buffer cannot be ended inside one.
// Afterwards no pass is open and nothing is bound, so the caller has to set both up again.
void VulkanBackend::SubmitAndRestart() {
  // The frame's region is full: what was recorded runs now, so the region
  // can start over without overwriting bytes a recorded command still reads.
  EndRenderPass();
  VkCommandBuffer cmd = commands_[frame_];
  Check(vkEndCommandBuffer(cmd), "command buffer end");
  VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
  submit.commandBufferCount = 1;
  submit.pCommandBuffers = &cmd;
  // A failed submit never signals the fence, so waiting on it would hang. The queue is drained
  // instead.
  if (Check(vkQueueSubmit(queue_, 1, &submit, in_flight_[frame_]), "mid-frame submit"))
    Check(vkWaitForFences(device_, 1, &in_flight_[frame_], VK_TRUE, UINT64_MAX), "mid-frame wait");
  else
    Check(vkQueueWaitIdle(queue_), "queue wait");
  Check(vkResetFences(device_, 1, &in_flight_[frame_]), "frame fence reset");
  Check(vkResetCommandBuffer(cmd, 0), "command buffer reset");
  VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  Check(vkBeginCommandBuffer(cmd, &begin), "command buffer begin");
  bound_.Forget();
  dynamic_offset_ = frame_ * kRegionSize;
  ++upload_generation_;
  ++counters_.mid_frame_submits;
}

// Makes sure the bytes fit but does not claim them; Allocate moves the offset. More than a whole
// region could not fit even after a restart, so it is refused. Since this may submit, space should
// be secured before a pass is opened or state is bound.
bool VulkanBackend::Room(uint64_t bytes) {
  if (bytes > kRegionSize) {
    static std::atomic<uint32_t> s_logged{0};
    if (logx::FirstFew(s_logged, 1))
      logx::Write(logx::kInfo, "vulkan: an upload of %llu bytes is over a frame's third; refused",
                  static_cast<unsigned long long>(bytes));
    return false;
  }
  const uint64_t end = (frame_ + 1) * kRegionSize;
  if (dynamic_offset_ + bytes > end) SubmitAndRestart();
  return true;
}

// Asking for the alignment on top covers the worst padding. From offset 100, 10 bytes aligned to
// 64 start at 128 and leave the offset at 138. The alignment must not be zero.
uint64_t VulkanBackend::Allocate(uint64_t bytes, uint64_t alignment) {
  if (!Room(bytes + alignment)) return kNoRoom;
  const uint64_t offset = (dynamic_offset_ + alignment - 1) / alignment * alignment;
  dynamic_offset_ = offset + bytes;
  return offset;
}

void VulkanBackend::Retire(VkImage image, VkDeviceMemory memory, VkImageView view) {
  if (!image && !memory && !view) return;
  // Up to three frames may still use the objects: the one being recorded
  // and the two before it.
  retired_.push_back({image, memory, view, VK_NULL_HANDLE, frames_submitted_ + kFrames});
}

// Compacts the list in place: survivors move to the front and the tail is cut off. An entry
// retired at a count of 10 with three frames waits until frames_submitted_ reaches 13. Passing all
// ignores the count, so the GPU must already be idle.
void VulkanBackend::ReleaseRetired(bool all) {
  size_t kept = 0;
  for (Retired& r : retired_) {
    if (!all && r.after > frames_submitted_) {
      retired_[kept++] = r;
      continue;
    }
    // Users go before what they use: framebuffer, view, image, then memory.
    if (r.framebuffer) vkDestroyFramebuffer(device_, r.framebuffer, nullptr);
    if (r.view) vkDestroyImageView(device_, r.view, nullptr);
    if (r.image) vkDestroyImage(device_, r.image, nullptr);
    if (r.memory) vkFreeMemory(device_, r.memory, nullptr);
  }
  retired_.resize(kept);
}

// Removes each cached framebuffer and descriptor set that names the view, so that no later lookup
// can return one after the view is gone.
void VulkanBackend::ForgetView(VkImageView view) {
  if (!view) return;
  for (auto it = framebuffers_.begin(); it != framebuffers_.end();) {
    if (it->second.color == view || it->second.depth == view) {
      // An open pass on this framebuffer is ended first, so nothing more is recorded into it.
      if (open_framebuffer_ == it->second.framebuffer) EndRenderPass();
      // Framebuffers go the same way as the views they name.
      retired_.push_back({VK_NULL_HANDLE, VK_NULL_HANDLE, VK_NULL_HANDLE, it->second.framebuffer,
                          frames_submitted_ + kFrames});
      it = framebuffers_.erase(it);
    } else {
      ++it;
    }
  }
  // Sets only leave the cache here; they are not handed back to the pool.
  for (auto it = sets_.begin(); it != sets_.end();) {
    bool names = false;
    for (VkImageView v : it->first.views) names |= v == view;
    it = names ? sets_.erase(it) : std::next(it);
  }
  // The last-set shortcut sits beside the map and would still give out the set just dropped.
  for (VkImageView v : last_set_key_.views) {
    if (v == view) {
      last_set_ = VK_NULL_HANDLE;
      last_set_key_ = {};
      break;
    }
  }
}

}  // namespace gpu::vulkan
