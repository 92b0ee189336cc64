// Bringing a depth buffer the GPU drew into back to guest memory, in the
// guest's own layout: the game reads depth values through a lock (a light
// hidden behind the scene stays unseen). The lock sees everything drawn
// before it, so it waits for the device; the device itself brings the image
// down to the guest's size and words (depth_reduce.h), and only those bytes
// reach the host, where plain row copies put them into guest memory.
#include <atomic>
#include <string_view>

#include "runtime/app/log.h"
#include "runtime/cpu/guest_range.h"
#include "runtime/gpu/backend/guest_depth.h"
#include "runtime/gpu/backend/rows_at_pitch.h"
#include "runtime/gpu/shaders/hash.h"
#include "runtime/gpu/vulkan/backend.h"
#include "runtime/gpu/vulkan/depth_reduce.h"

namespace gpu::vulkan {
namespace {

// Reads a depth target back with a compute pass that samples its depth and stencil and writes
// packed words into a host-visible buffer, whose rows are then copied to guest memory.
// ReadBackDepth drives it: it checks the target, has the pipeline and the target's views made on
// first use, records the pass at the end of the frame's commands, submits them and copies the
// result. The pipeline, its single descriptor set and the read-back buffer are shared by all
// targets, so one pass must finish before the next is recorded.
constexpr uint32_t kDepthBinding = kTextureBindingBase, kStencilBinding = kTextureBindingBase + 1,
                   kWordsBinding = kStorageBindingBase;

// Each kind of message brings its own counter, so a logged format problem does not silence a later
// size problem. The line is a format string that may use up to two unsigned values.
void LogOnce(std::atomic<uint32_t>& logged, const char* line, uint32_t a = 0, uint32_t b = 0) {
  if (logx::FirstFew(logged, 1)) logx::Write(logx::kInfo, line, a, b);
}

}  // namespace

// Builds the pipeline on the first call and returns at once on later ones. A failure is
// remembered, so later read-backs give up here without trying again; whatever was made before the
// failure stays in the members for DestroyDepthReduce.
bool VulkanBackend::EnsureDepthReduce() {
  if (depth_reduce_) return true;
  if (depth_reduce_failed_) return false;
  depth_reduce_failed_ = true;  // until every part below is made
  // Both aspects are sampled from the depth format's own image.
  VkFormatProperties fp;
  vkGetPhysicalDeviceFormatProperties(physical_, depth_format_, &fp);
  if ((fp.optimalTilingFeatures & VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT) == 0 ||
      (DepthAspect(depth_format_) & VK_IMAGE_ASPECT_STENCIL_BIT) == 0) {
    logx::Write(logx::kInfo, "vulkan: depth format %d cannot be sampled; depth is not read back",
                depth_format_);
    return false;
  }
  const VkDescriptorSetLayoutBinding bindings[] = {
      {kDepthBinding, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr},
      {kStencilBinding, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr},
      {kWordsBinding, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr},
  };
  VkDescriptorSetLayoutCreateInfo set{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
  set.bindingCount = 3;
  set.pBindings = bindings;
  const VkPushConstantRange push{VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof(DepthReduceParams)};
  VkPipelineLayoutCreateInfo layout{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
  layout.setLayoutCount = 1;
  // Only the address is stored here. The handle behind it is still null and is filled by
  // vkCreateDescriptorSetLayout below, which therefore has to run before vkCreatePipelineLayout.
  layout.pSetLayouts = &depth_reduce_set_layout_;
  layout.pushConstantRangeCount = 1;
  layout.pPushConstantRanges = &push;
  // Exactly enough for the one set: two sampled images, depth and stencil, and one storage buffer.
  // A further binding needs its share here too.
  const VkDescriptorPoolSize sizes[] = {{VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 2},
                                        {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1}};
  VkDescriptorPoolCreateInfo pool{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
  pool.maxSets = 1;
  pool.poolSizeCount = 2;
  pool.pPoolSizes = sizes;
  if (!Check(vkCreateDescriptorSetLayout(device_, &set, nullptr, &depth_reduce_set_layout_),
             "depth reduction set layout") ||
      !Check(vkCreatePipelineLayout(device_, &layout, nullptr, &depth_reduce_layout_),
             "depth reduction layout") ||
      !Check(vkCreateDescriptorPool(device_, &pool, nullptr, &depth_reduce_pool_),
             "depth reduction pool"))
    return false;
  VkDescriptorSetAllocateInfo alloc{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
  alloc.descriptorPool = depth_reduce_pool_;
  alloc.descriptorSetCount = 1;
  alloc.pSetLayouts = &depth_reduce_set_layout_;
  if (!Check(vkAllocateDescriptorSets(device_, &alloc, &depth_reduce_set_), "depth reduction set"))
    return false;
  const std::string_view text = kDepthReduceHlsl;
  const VkShaderModule module =
      shaders_->Get(Hash(text.data(), text.size(), 0), text, ShaderStage::kCompute);
  if (!module) {
    logx::Write(logx::kInfo, "vulkan: the depth reduction shader did not compile");
    return false;
  }
  VkComputePipelineCreateInfo info{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
  info.stage = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
  info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
  info.stage.module = module;
  info.stage.pName = "main";
  info.layout = depth_reduce_layout_;
  if (!Check(vkCreateComputePipelines(device_, pipeline_cache_, 1, &info, nullptr, &depth_reduce_),
             "depth reduction pipeline")) {
    // A non-null handle means ready to the test at the top, so a failed creation must leave null.
    depth_reduce_ = VK_NULL_HANDLE;
    return false;
  }
  depth_reduce_failed_ = false;
  // The probe runs the finished pipeline through RecordDepthReduce, so it comes last. Its answer
  // is handed to PlanDepthReduce for every later read-back.
  if (IsD24(depth_format_)) depth_reduce_d24_ = ProbeD24Samples();
  return true;
}

// Each handle is tested, so this also cleans up after a creation that stopped halfway, and a
// second call does nothing. The descriptor set is not freed by itself because it goes with its
// pool.
void VulkanBackend::DestroyDepthReduce() {
  if (depth_reduce_) vkDestroyPipeline(device_, depth_reduce_, nullptr);
  if (depth_reduce_pool_) vkDestroyDescriptorPool(device_, depth_reduce_pool_, nullptr);
  if (depth_reduce_layout_) vkDestroyPipelineLayout(device_, depth_reduce_layout_, nullptr);
  if (depth_reduce_set_layout_)
    vkDestroyDescriptorSetLayout(device_, depth_reduce_set_layout_, nullptr);
  depth_reduce_ = VK_NULL_HANDLE;
  depth_reduce_pool_ = VK_NULL_HANDLE;
  depth_reduce_set_ = VK_NULL_HANDLE;
  depth_reduce_layout_ = VK_NULL_HANDLE;
  depth_reduce_set_layout_ = VK_NULL_HANDLE;
}

// Makes one view for each aspect, since a view bound as a sampled image may name only depth or
// only stencil. Views already present are kept: if depth succeeds and stencil fails, the next call
// makes just the stencil view.
bool VulkanBackend::EnsureDepthViews(Target& t) {
  for (auto [aspect, view] : {std::pair{VK_IMAGE_ASPECT_DEPTH_BIT, &t.depth_view},
                              std::pair{VK_IMAGE_ASPECT_STENCIL_BIT, &t.stencil_view}}) {
    if (*view) continue;
    VkImageViewCreateInfo v{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    v.image = t.image;
    v.viewType = VK_IMAGE_VIEW_TYPE_2D;
    v.format = t.format;
    v.subresourceRange = {static_cast<VkImageAspectFlags>(aspect), 0, 1, 0, 1};
    if (!Check(vkCreateImageView(device_, &v, nullptr, view), "depth read-back view")) {
      *view = VK_NULL_HANDLE;
      return false;
    }
  }
  return true;
}

// Records the dispatch with its bindings and parameters. The caller must have ended any render
// pass and moved both aspects to kDepthSampled, the layout the descriptors promise. No samplers
// are given because sampled-image descriptors ignore them.
void VulkanBackend::RecordDepthReduce(VkCommandBuffer cmd, VkImageView depth, VkImageView stencil,
                                      VkBuffer out, uint64_t bytes, const DepthReduceParams& params,
                                      uint32_t groups_x, uint32_t groups_y) {
  // The one set is rewritten for every pass: the last command buffer that
  // used it has finished (each pass is waited for).
  const VkDescriptorImageInfo images[2] = {{VK_NULL_HANDLE, depth, kDepthSampled},
                                           {VK_NULL_HANDLE, stencil, kDepthSampled}};
  const VkDescriptorBufferInfo words{out, 0, bytes};
  VkWriteDescriptorSet writes[3]{};
  for (uint32_t i = 0; i < 3; ++i) {
    writes[i].sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    writes[i].dstSet = depth_reduce_set_;
    writes[i].descriptorCount = 1;
  }
  writes[0].dstBinding = kDepthBinding;
  writes[0].descriptorType = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
  writes[0].pImageInfo = &images[0];
  writes[1].dstBinding = kStencilBinding;
  writes[1].descriptorType = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
  writes[1].pImageInfo = &images[1];
  writes[2].dstBinding = kWordsBinding;
  writes[2].descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
  writes[2].pBufferInfo = &words;
  vkUpdateDescriptorSets(device_, 3, writes, 0, nullptr);
  vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_COMPUTE, depth_reduce_);
  vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_COMPUTE, depth_reduce_layout_, 0, 1,
                          &depth_reduce_set_, 0, nullptr);
  vkCmdPushConstants(cmd, depth_reduce_layout_, VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof(params),
                     &params);
  vkCmdDispatch(cmd, groups_x, groups_y, 1);
  // Waiting for the submission alone does not make shader writes visible to the host; this barrier
  // does, so the mapped words can be read once the work has finished.
  VkMemoryBarrier to_host{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
  to_host.srcAccessMask = VK_ACCESS_SHADER_WRITE_BIT;
  to_host.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
  vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1,
                       &to_host, 0, nullptr, 0, nullptr);
}

bool VulkanBackend::ReadBackDepth(Target& t) {
  static std::atomic<uint32_t> s_format_logged{0}, s_size_logged{0};
  const uint32_t guest_bytes = GuestDepthBytes(t.guest_format);
  // A row must fit its pitch: 640 pixels of 4 bytes need a pitch of at least 2560. With a smaller
  // one, the end of each row would be overwritten by the next.
  if (guest_bytes == 0 || t.pitch < t.width * guest_bytes || !t.image) {
    LogOnce(s_format_logged, "vulkan: depth buffer %08X (format 0x%X) is not read back", t.data,
            t.guest_format);
    return false;
  }
  const uint64_t span = RowsSpan(t.pitch, uint64_t{t.width} * guest_bytes, t.height);
  if (t.height == 0 || !guest::CheckRange(t.data, span, "depth read-back")) return false;
  DepthReduceParams params;
  uint32_t groups_x = 0, groups_y = 0;
  // This comes before the planning because the first call may set depth_reduce_d24_, which the
  // plan takes as an argument.
  if (!EnsureDepthReduce() || !EnsureDepthViews(t)) return false;
  if (!PlanDepthReduce(t.width, t.height, t.scaled_width, t.scaled_height, guest_bytes, t.format,
                       depth_reduce_d24_, params, groups_x, groups_y)) {
    LogOnce(s_size_logged, "vulkan: a %ux%u depth buffer is too large to read back", t.width,
            t.height);
    return false;
  }
  // Widened before multiplying so the byte count cannot wrap at 32 bits; 921600 words give 3686400
  // bytes.
  const uint64_t bytes = uint64_t{params.words} * 4;
  // The buffer is kept between calls and replaced only when a larger one is needed, so a small
  // target after a large one reuses it.
  if (bytes > readback_size_) {
    if (readback_) vkDestroyBuffer(device_, readback_, nullptr);
    if (readback_memory_) vkFreeMemory(device_, readback_memory_, nullptr);
    readback_size_ = 0;
    if (!CreateHostBuffer(bytes, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, readback_, readback_memory_,
                          readback_mapped_, true))
      return false;
    // Set only once the buffer exists, so the recorded size never claims room that was not
    // allocated.
    readback_size_ = bytes;
  }

  BeginFrame();
  EndRenderPass();
  // Taken after BeginFrame, so that the reduction follows the draws already recorded in the same
  // command buffer.
  VkCommandBuffer cmd = commands_[frame_];
  Transition(cmd, t.image, t.layout, kDepthSampled, DepthAspect(t.format));
  t.layout = kDepthSampled;
  RecordDepthReduce(cmd, t.depth_view, t.stencil_view, readback_, bytes, params, groups_x,
                    groups_y);
  // Everything recorded so far runs now, the reduction last.
  SubmitAndRestart();
  counters_.readback_bytes += bytes;

  // The mapped rows lie tightly packed, while guest rows start t.pitch bytes apart. This must
  // follow the submit, as the words are not there before the pass has run.
  WriteRowsAtPitch(t.data, t.pitch, static_cast<const uint8_t*>(readback_mapped_),
                   t.width * guest_bytes, t.height);
  return true;
}

}  // namespace gpu::vulkan
