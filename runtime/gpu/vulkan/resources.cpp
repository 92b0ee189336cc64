// Memory, images, buffers, the barrier rule and one-off command recording.
#include <algorithm>
#include <cstring>

#include "runtime/app/log.h"
#include "runtime/gpu/vulkan/backend.h"

namespace gpu::vulkan {
namespace {

// The two halves of one side of a barrier, kept as a pair because Vulkan requires every access bit
// to be supported by a stage in the mask beside it. A new layout case has to set both together.
struct Access {
  VkAccessFlags access;
  VkPipelineStageFlags stage;
};

// What an image in `layout` was last used for (as the source of a barrier)
// and what it will be used for (as the destination).
Access Source(VkImageLayout layout) {
  switch (layout) {
    case VK_IMAGE_LAYOUT_UNDEFINED:
      // Leaving UNDEFINED discards the contents, so there is no earlier write to make available
      // and no earlier stage to wait for.
      return {0, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT};
    case VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL:
      return {VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT};
    case VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL:
      return {
          VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT |
              VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
          VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT};
    case VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL:
      return {VK_ACCESS_SHADER_READ_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT};
    case VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL:
      return {VK_ACCESS_TRANSFER_READ_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT};
    case VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL:
      return {VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT};
    // A layout without a case of its own gets the widest scope: all commands, all memory reads and
    // writes. That covers whatever used the image, at the price of a heavier stall than a specific
    // case.
    default:
      return {VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT,
              VK_PIPELINE_STAGE_ALL_COMMANDS_BIT};
  }
}

// Differs from Source where the coming use needs more than the past one had to flush. A colour
// attachment adds READ, because blending and loading read the old pixels; the other attachment,
// sampling and transfer layouts need the same masks on both sides and fall through to Source.
Access Destination(VkImageLayout layout) {
  switch (layout) {
    case VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL:
      return {VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
              VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT};
    case VK_IMAGE_LAYOUT_UNDEFINED:
      return {0, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT};
    default:
      return Source(layout);
  }
}

}  // namespace

// Bit i of `allowed` stands for memory type i, and the lowest type holding all the wanted flags
// wins. With allowed 0b1010, type 1 lacking a flag and type 3 having them all, the result is 3.
// The answer 0 also means that nothing matched, so a caller that must tell the two apart has to
// test the type again, as CreateHostBuffer does.
uint32_t VulkanBackend::MemoryType(uint32_t allowed, VkMemoryPropertyFlags wanted) const {
  for (uint32_t i = 0; i < memory_props_.memoryTypeCount; ++i)
    if ((allowed & (1u << i)) && (memory_props_.memoryTypes[i].propertyFlags & wanted) == wanted)
      return i;
  return 0;
}

bool VulkanBackend::CreateImage(VkFormat format, uint32_t w, uint32_t h, VkImageUsageFlags usage,
                                VkImageAspectFlags aspect, VkImage& image, VkDeviceMemory& memory,
                                VkImageView* view) {
  // Only the size is set; type, depth, levels, layers, flags and view kind keep the defaults of
  // ImageShape.
  ImageShape shape;
  shape.width = w;
  shape.height = h;
  return CreateImage(format, shape, usage, aspect, image, memory, view);
}

// On success the caller owns the image, its memory and, if `view` was passed, the view. On failure
// whatever was made here is destroyed and `image` and `memory` are null. The new image is in
// UNDEFINED layout, so it needs a Transition before its first use.
bool VulkanBackend::CreateImage(VkFormat format, const ImageShape& shape, VkImageUsageFlags usage,
                                VkImageAspectFlags aspect, VkImage& image, VkDeviceMemory& memory,
                                VkImageView* view) {
  image = VK_NULL_HANDLE;
  memory = VK_NULL_HANDLE;
  const uint32_t w = shape.width, h = shape.height;
  VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  info.flags = shape.flags;
  info.imageType = shape.type;
  info.format = format;
  info.extent = {w, h, shape.depth};
  info.mipLevels = shape.levels;
  info.arrayLayers = shape.layers;
  info.samples = VK_SAMPLE_COUNT_1_BIT;
  info.tiling = VK_IMAGE_TILING_OPTIMAL;
  info.usage = usage;
  info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  // A shape the device cannot make (a volume of a compressed format, a side
  // past its limits) is refused here rather than handed to vkCreateImage.
  VkImageFormatProperties limits{};
  if (vkGetPhysicalDeviceImageFormatProperties(physical_, format, info.imageType, info.tiling,
                                               usage, info.flags, &limits) != VK_SUCCESS ||
      w > limits.maxExtent.width || h > limits.maxExtent.height ||
      shape.depth > limits.maxExtent.depth || shape.levels > limits.maxMipLevels ||
      shape.layers > limits.maxArrayLayers) {
    logx::Write(logx::kInfo, "vulkan: image shape not supported (%ux%ux%u, %u layers, format %d)",
                w, h, shape.depth, shape.layers, format);
    return false;
  }
  if (vkCreateImage(device_, &info, nullptr, &image) != VK_SUCCESS) {
    image = VK_NULL_HANDLE;
    logx::Write(logx::kInfo, "vulkan: vkCreateImage failed (%ux%u format %d)", w, h, format);
    return false;
  }
  VkMemoryRequirements req;
  vkGetImageMemoryRequirements(device_, image, &req);
  VkMemoryAllocateInfo alloc{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  alloc.allocationSize = req.size;
  alloc.memoryTypeIndex = MemoryType(req.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
  // The bind runs only if the allocation succeeded, so this one branch serves both failures. After
  // a failed bind the memory exists and has to be freed along with the image.
  if (vkAllocateMemory(device_, &alloc, nullptr, &memory) != VK_SUCCESS ||
      vkBindImageMemory(device_, image, memory, 0) != VK_SUCCESS) {
    logx::Write(logx::kInfo, "vulkan: image memory failed (%ux%u format %d)", w, h, format);
    if (memory) vkFreeMemory(device_, memory, nullptr);
    vkDestroyImage(device_, image, nullptr);
    image = VK_NULL_HANDLE;
    memory = VK_NULL_HANDLE;
    return false;
  }
  if (!view) return true;
  VkImageViewCreateInfo v{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  v.image = image;
  v.viewType = shape.view;
  v.format = format;
  // The view spans all levels and layers of the shape, so its range has to follow the counts given
  // to vkCreateImage above.
  v.subresourceRange = {aspect, 0, shape.levels, 0, shape.layers};
  if (vkCreateImageView(device_, &v, nullptr, view) != VK_SUCCESS) {
    logx::Write(logx::kInfo, "vulkan: vkCreateImageView failed (format %d)", format);
    *view = VK_NULL_HANDLE;
    // The image goes before the memory it is bound to, and both handles are cleared so that a
    // later cleanup by the caller does not destroy them twice.
    vkDestroyImage(device_, image, nullptr);
    vkFreeMemory(device_, memory, nullptr);
    image = VK_NULL_HANDLE;
    memory = VK_NULL_HANDLE;
    return false;
  }
  return true;
}

// The memory stays mapped after return, and `mapped` is valid until the memory is freed. It is
// host-coherent, so CPU writes need no flush and GPU writes no invalidate, but the caller still
// has to order CPU and GPU access with fences or waits.
bool VulkanBackend::CreateHostBuffer(uint64_t size, VkBufferUsageFlags usage, VkBuffer& buffer,
                                     VkDeviceMemory& memory, void*& mapped, bool read_by_host) {
  buffer = VK_NULL_HANDLE;
  memory = VK_NULL_HANDLE;
  mapped = nullptr;
  VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  info.size = size;
  info.usage = usage;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  if (vkCreateBuffer(device_, &info, nullptr, &buffer) != VK_SUCCESS) {
    buffer = VK_NULL_HANDLE;
    return false;
  }
  VkMemoryRequirements req;
  vkGetBufferMemoryRequirements(device_, buffer, &req);
  VkMemoryAllocateInfo alloc{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  alloc.allocationSize = req.size;
  constexpr VkMemoryPropertyFlags kVisible =
      VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
  alloc.memoryTypeIndex = MemoryType(req.memoryTypeBits, kVisible);
  // Uncached memory is typically slow for the CPU to read, so readback buffers prefer a cached
  // type. This is a preference only: without such a type the plain visible one chosen above stays.
  if (read_by_host) {
    constexpr VkMemoryPropertyFlags kCached = kVisible | VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
    const uint32_t cached = MemoryType(req.memoryTypeBits, kCached);
    // MemoryType may have returned 0 for "not found", so the index is accepted only if the buffer
    // allows that type and the type really has all three flags.
    if ((req.memoryTypeBits & (1u << cached)) != 0 &&
        (memory_props_.memoryTypes[cached].propertyFlags & kCached) == kCached)
      alloc.memoryTypeIndex = cached;
  }
  if (vkAllocateMemory(device_, &alloc, nullptr, &memory) != VK_SUCCESS ||
      vkBindBufferMemory(device_, buffer, memory, 0) != VK_SUCCESS ||
      vkMapMemory(device_, memory, 0, VK_WHOLE_SIZE, 0, &mapped) != VK_SUCCESS) {
    if (memory) vkFreeMemory(device_, memory, nullptr);
    vkDestroyBuffer(device_, buffer, nullptr);
    buffer = VK_NULL_HANDLE;
    memory = VK_NULL_HANDLE;
    mapped = nullptr;
    return false;
  }
  return true;
}

// Grows the shared staging buffer and never shrinks it. Growing replaces the buffer without
// copying its contents and changes `staging_mapped_`, so call this before writing upload data and
// fetch the pointer again afterwards.
bool VulkanBackend::EnsureStagingBuffer(uint64_t size) {
  if (staging_ && staging_size_ >= size) return true;
  // `staging_frame_` indexes the fence of the frame that used the buffer; a negative value means
  // there is no frame to wait for.
  if (staging_frame_ >= 0) {
    // An earlier frame may still be reading the old buffer.
    vkWaitForFences(device_, 1, &in_flight_[staging_frame_], VK_TRUE, UINT64_MAX);
    staging_frame_ = -1;
  }
  if (staging_) vkDestroyBuffer(device_, staging_, nullptr);
  if (staging_memory_) vkFreeMemory(device_, staging_memory_, nullptr);
  // Zeroed before the new buffer is made, so a failed creation does not leave the old capacity on
  // record.
  staging_size_ = 0;
  // Rounds up to a multiple of 64 KiB, with a minimum of 16 MiB, to keep regrowth rare. A size of
  // 0x1234567 becomes 0x1240000; a size of 5000 becomes 0x1000000.
  const uint64_t capacity = std::max<uint64_t>(0x1000000, (size + 0xFFFF) & ~0xFFFFull);
  if (!CreateHostBuffer(capacity, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, staging_, staging_memory_,
                        staging_mapped_))
    return false;
  staging_size_ = capacity;
  return true;
}

// `from` has to be the layout the image is really in, or UNDEFINED if its contents may be lost.
// Going from TRANSFER_DST to SHADER_READ_ONLY, for example, makes fragment shader reads wait for
// the transfer writes.
void VulkanBackend::Transition(VkCommandBuffer cmd, VkImage image, VkImageLayout from,
                               VkImageLayout to, VkImageAspectFlags aspect) {
  // No barrier is recorded here, so two uses in the same layout get no ordering from this call.
  if (from == to) return;
  const Access src = Source(from), dst = Destination(to);
  VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
  b.srcAccessMask = src.access;
  b.dstAccessMask = dst.access;
  b.oldLayout = from;
  b.newLayout = to;
  // IGNORED on both sides means the image stays with its queue family.
  b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.image = image;
  // Every level and layer moves together: the renderer keeps one layout per
  // image.
  b.subresourceRange = {aspect, 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
  vkCmdPipelineBarrier(cmd, src.stage, dst.stage, 0, 0, nullptr, 0, nullptr, 1, &b);
}

// Blocks until the whole queue is idle, not just this command buffer, so it suits setup and rare
// copies rather than per-frame work. `record` runs before this returns and may therefore capture
// locals by reference. A false result can come after `record` has already run.
bool VulkanBackend::RunOnce(const std::function<void(VkCommandBuffer)>& record) {
  VkCommandBufferAllocateInfo alloc{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  alloc.commandPool = command_pool_;
  alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  alloc.commandBufferCount = 1;
  VkCommandBuffer cmd;
  if (vkAllocateCommandBuffers(device_, &alloc, &cmd) != VK_SUCCESS) return false;
  VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  bool ok = vkBeginCommandBuffer(cmd, &begin) == VK_SUCCESS;
  if (ok) {
    record(cmd);
    VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &cmd;
    ok = vkEndCommandBuffer(cmd) == VK_SUCCESS &&
         vkQueueSubmit(queue_, 1, &submit, VK_NULL_HANDLE) == VK_SUCCESS &&
         vkQueueWaitIdle(queue_) == VK_SUCCESS;
  }
  // Comes after the idle wait because a command buffer may not be freed while the GPU is still
  // executing it.
  vkFreeCommandBuffers(device_, command_pool_, 1, &cmd);
  return ok;
}

}  // namespace gpu::vulkan
