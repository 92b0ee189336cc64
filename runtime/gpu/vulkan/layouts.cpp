// What every draw shares: the render passes of guest targets, the descriptor
// layout the generated shaders bind to, the white stand-in textures (one of
// each kind a shader declares) and the default sampler.
#include <cstring>

#include "runtime/app/log.h"
#include "runtime/gpu/shaders/compile.h"
#include "runtime/gpu/vulkan/backend.h"

namespace gpu::vulkan {
// Builds both passes from the same structures: first colour with depth, then colour alone after
// trimming them in place. The two therefore share one colour description, and a change to a[0]
// reaches both.
bool VulkanBackend::CreateTargetRenderPasses() {
  VkAttachmentDescription a[2]{};
  a[0].format = VK_FORMAT_B8G8R8A8_UNORM;
  a[0].samples = VK_SAMPLE_COUNT_1_BIT;
  // Loading keeps what the target already holds. A pass can be closed in mid-frame, by
  // SubmitAndRestart for one, and clearing or discarding on reopening would lose the earlier
  // draws.
  a[0].loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
  a[0].storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  a[0].stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
  a[0].stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
  // With equal initial and final layouts the pass makes no lasting layout change. The image must
  // already be in the attachment layout when the pass begins, and it is left that way.
  a[0].initialLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  a[0].finalLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  // The copy brings over the sample count and the depth load and store. Stencil needs its own
  // settings, because the colour entry marks it as don't care and its values would not survive
  // between passes.
  a[1] = a[0];
  a[1].format = depth_format_;
  a[1].stencilLoadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
  a[1].stencilStoreOp = VK_ATTACHMENT_STORE_OP_STORE;
  a[1].initialLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
  a[1].finalLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
  VkAttachmentReference color{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
  VkAttachmentReference depth{1, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
  VkSubpassDescription sub{};
  sub.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
  sub.colorAttachmentCount = 1;
  sub.pColorAttachments = &color;
  sub.pDepthStencilAttachment = &depth;
  VkRenderPassCreateInfo info{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
  info.attachmentCount = 2;
  info.pAttachments = a;
  info.subpassCount = 1;
  info.pSubpasses = &sub;
  if (vkCreateRenderPass(device_, &info, nullptr, &depth_pass_) != VK_SUCCESS) {
    // Nulled so that the member never keeps a handle from a failed call.
    depth_pass_ = VK_NULL_HANDLE;
    logx::Write(logx::kInfo, "vulkan: failed to create the depth target render pass");
    return false;
  }
  // info still points at sub and a, so clearing the depth reference and lowering the count is
  // enough to drop a[1].
  sub.pDepthStencilAttachment = nullptr;
  info.attachmentCount = 1;
  if (vkCreateRenderPass(device_, &info, nullptr, &color_pass_) != VK_SUCCESS) {
    color_pass_ = VK_NULL_HANDLE;
    logx::Write(logx::kInfo, "vulkan: failed to create the colour target render pass");
    return false;
  }
  logx::Write(logx::kInfo, "vulkan: target render passes created (depth + color)");
  return true;
}

// Declares ten bindings for a draw: two uniform buffers, four images and four samplers. Binding
// numbers must be unique within a set, so the three bases have to leave room for two, four and
// four numbers in a row.
bool VulkanBackend::CreateDrawDescriptorLayout() {
  std::vector<VkDescriptorSetLayoutBinding> bindings;
  // Dynamic uniform buffers take their offset at bind time, so one set can serve draws whose
  // constants lie at different places in the buffer.
  for (uint32_t b = 0; b < 2; ++b)
    bindings.push_back({kConstantBindingBase + b, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, 1,
                        VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, nullptr});
  for (uint32_t s = 0; s < 4; ++s)
    bindings.push_back({kTextureBindingBase + s, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 1,
                        VK_SHADER_STAGE_FRAGMENT_BIT, nullptr});
  for (uint32_t s = 0; s < 4; ++s)
    bindings.push_back({kSamplerBindingBase + s, VK_DESCRIPTOR_TYPE_SAMPLER, 1,
                        VK_SHADER_STAGE_FRAGMENT_BIT, nullptr});
  VkDescriptorSetLayoutCreateInfo layout{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
  layout.bindingCount = static_cast<uint32_t>(bindings.size());
  layout.pBindings = bindings.data();
  if (vkCreateDescriptorSetLayout(device_, &layout, nullptr, &set_layout_) != VK_SUCCESS) {
    set_layout_ = VK_NULL_HANDLE;
    logx::Write(logx::kInfo, "vulkan: failed to create the draw descriptor set layout");
    return false;
  }
  VkPipelineLayoutCreateInfo pl{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
  // One set and no push constants: whatever a shader reads besides its vertex inputs has to come
  // through this set.
  pl.setLayoutCount = 1;
  pl.pSetLayouts = &set_layout_;
  if (vkCreatePipelineLayout(device_, &pl, nullptr, &pipeline_layout_) != VK_SUCCESS) {
    pipeline_layout_ = VK_NULL_HANDLE;
    logx::Write(logx::kInfo, "vulkan: failed to create the draw pipeline layout");
    return false;
  }
  // Each count is the number of such bindings in one set times the number of sets, so no
  // descriptor type runs out before maxSets is reached. A change to the bindings above must be
  // made here too.
  const VkDescriptorPoolSize sizes[] = {
      {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, 2 * kMaxDescriptorSets},
      {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 4 * kMaxDescriptorSets},
      {VK_DESCRIPTOR_TYPE_SAMPLER, 4 * kMaxDescriptorSets},
  };
  // No flags are set, and without the free-descriptor-set flag Vulkan does not allow single sets
  // to be freed; they come back only when the pool is reset or destroyed.
  VkDescriptorPoolCreateInfo pool{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
  pool.maxSets = kMaxDescriptorSets;
  pool.poolSizeCount = 3;
  pool.pPoolSizes = sizes;
  if (vkCreateDescriptorPool(device_, &pool, nullptr, &descriptor_pool_) != VK_SUCCESS) {
    descriptor_pool_ = VK_NULL_HANDLE;
    logx::Write(logx::kInfo, "vulkan: failed to create the draw descriptor pool");
    return false;
  }
  logx::Write(logx::kInfo, "vulkan: draw descriptor layout and pool created");
  return true;
}

// Creates one image per texture kind and the sampler, then fills the images with white through the
// staging buffer. The order of shapes must match the indices that StandInView uses.
bool VulkanBackend::CreateDummyTextureAndSampler() {
  ImageShape shapes[3];  // TexInfo's 2D, volume, cube
  shapes[1].type = VK_IMAGE_TYPE_3D;
  shapes[1].view = VK_IMAGE_VIEW_TYPE_3D;
  shapes[2].view = VK_IMAGE_VIEW_TYPE_CUBE;
  // Vulkan accepts a cube view only on an image made with this flag, and the view needs six
  // layers.
  shapes[2].flags = VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT;
  shapes[2].layers = 6;
  for (size_t k = 0; k < stand_ins_.size(); ++k) {
    StandIn& d = stand_ins_[k];
    if (!CreateImage(VK_FORMAT_R8G8B8A8_UNORM, shapes[k],
                     VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                     VK_IMAGE_ASPECT_COLOR_BIT, d.image, d.memory, &d.view))
      return false;
  }
  // Fields not set here are zero, including both LOD limits, so sampling stays on the base level
  // despite the linear mipmap mode.
  VkSamplerCreateInfo s{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
  s.magFilter = VK_FILTER_LINEAR;
  s.minFilter = VK_FILTER_LINEAR;
  s.mipmapMode = VK_SAMPLER_MIPMAP_MODE_LINEAR;
  s.addressModeU = s.addressModeV = s.addressModeW = VK_SAMPLER_ADDRESS_MODE_REPEAT;
  if (vkCreateSampler(device_, &s, nullptr, &default_sampler_) != VK_SUCCESS) {
    default_sampler_ = VK_NULL_HANDLE;
    return false;
  }
  // Four bytes are one RGBA8 texel, and 0xFF in each makes it opaque white. Every copy below reads
  // this same texel.
  if (!EnsureStagingBuffer(4)) return false;
  std::memset(staging_mapped_, 0xFF, 4);
  const bool ok = RunOnce([this, &shapes](VkCommandBuffer cmd) {
    for (size_t k = 0; k < stand_ins_.size(); ++k) {
      const VkImage image = stand_ins_[k].image;
      // A new image holds nothing worth keeping, so its old layout can be given as undefined.
      Transition(cmd, image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                 VK_IMAGE_ASPECT_COLOR_BIT);
      VkBufferImageCopy copy{};
      copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
      copy.imageExtent = {1, 1, 1};
      // The cube needs its texel in all six faces, so the copy is repeated with only the target
      // layer changed.
      for (uint32_t layer = 0; layer < shapes[k].layers; ++layer) {
        copy.imageSubresource.baseArrayLayer = layer;
        vkCmdCopyBufferToImage(cmd, staging_, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1,
                               &copy);
      }
      // Left in the layout shaders read from, so the images can be sampled without another
      // transition.
      Transition(cmd, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                 VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_ASPECT_COLOR_BIT);
    }
  });
  if (ok) logx::Write(logx::kInfo, "vulkan: dummy 1x1 white texture and sampler created");
  return ok;
}

// The view's type has to agree with the texture type the shader declares, so an empty stage cannot
// simply use the 2D image for every kind.
VkImageView VulkanBackend::StandInView(uint8_t kind) const {
  switch (kind) {
    case TexInfo::kVolume:
      return stand_ins_[1].view;
    case TexInfo::kCube:
      return stand_ins_[2].view;
    default:  // no texture, or 2D: the shader declares a 2D texture
      return stand_ins_[0].view;
  }
}

}  // namespace gpu::vulkan
