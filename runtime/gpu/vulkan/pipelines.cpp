// Shader modules and graphics pipelines for a draw, and its descriptor set.
#include <cstring>

#include "runtime/app/log.h"
#include "runtime/app/settings/settings.h"
#include "runtime/gpu/shaders/draw_constants.h"
#include "runtime/gpu/shaders/generate.h"
#include "runtime/gpu/shaders/hash.h"
#include "runtime/gpu/vulkan/backend.h"
#include "runtime/gpu/vulkan/point_size.h"
#include "runtime/gpu/vulkan/widescreen.h"

namespace gpu::vulkan {
namespace {

// The mixes are XORed into shader keys. Vertex and pixel modules are looked up in the same
// shaders_ store, so a pixel key needs a mark of its own to stay apart from a vertex key.
constexpr uint64_t kPixelMix = 0x55AA55AA00000000ull;
constexpr uint64_t kPretransformedMix = 0x7E00000000ull;
constexpr uint32_t kVertexConstantBytes = 3072;
constexpr uint64_t kPointsMix = 0x504F494E54000000ull;

// The low bit of the handle marks a vertex program. If the bit, the pointer or the program words
// are missing, VertexModule generates a fixed-function shader instead.
bool ProgramBound(const State& state) {
  return (state.vs_handle & 1) && state.vs && !state.vs->program.empty();
}

}  // namespace

// Works on the raw bytes, so keys that compare equal must also match in any padding they have.
size_t DescriptorKeyHash::operator()(const DescriptorKey& k) const {
  return Hash(&k, sizeof k, kHashSeed);
}

// Builds a 64-bit key from everything that shapes the shader text, then tries the last module, the
// shader store and finally generation. Whatever changes the text below must also change the key,
// or a draw would get a module made for another variant.
VkShaderModule VulkanBackend::VertexModule(const State& state) {
  const Assembled& a = assembled_;
  const bool program = ProgramBound(state);
  const bool wide = app::Widescreen() && !a.pretransformed;
  uint64_t k;
  FixedKey fixed{};
  if (program) {
    VertexShader& vs = *state.vs;
    // The low bit doubles as the "already hashed" flag, which is why it is forced to 1. The hash
    // is stored on the shader, so a program edited in place needs program_hash cleared to be
    // hashed again.
    if (!(vs.program_hash & 1))
      vs.program_hash = Hash(vs.program.data(), 4 * vs.program.size(), kHashSeed) | 1;
    k = vs.program_hash ^ a.input_mask;
  } else {
    // Without a program the handle is hashed, with the input mask in the seed. Bit 16 is set in
    // the seed on top of the register bits.
    k = Hash(&state.vs_handle, 4, a.input_mask | 0x10000u);
  }
  // Each Hash takes the previous key as its seed, so the steps chain and their order is part of
  // the key.
  k = Hash(&a.conversions, 8, k);
  if (!program) {
    // The fixed-function settings are hashed as raw bytes and also passed to FixedVertexHlsl, so
    // the key and the text come from the same values.
    fixed = MakeFixedKey(state);
    k = Hash(&fixed, sizeof fixed, a.pretransformed ? k ^ kPretransformedMix : k);
  }
  if (wide) k ^= kWidescreenMix;
  // A point list's shader writes its point size, which is part of its key.
  const bool points = a.topology == kTopologyPoints;
  // The size becomes a literal in the shader, so each distinct size is a module of its own. It
  // also follows render_scale_, so a new scale can lead to new point shaders.
  const float point_size = points ? PointSizeOf(state, render_scale_, point_sizes_) : 0.0f;
  if (points) k = Hash(&point_size, 4, k ^ kPointsMix);
  if (k == last_vertex_key_ && last_vertex_module_) return last_vertex_module_;
  if (VkShaderModule m = shaders_->Find(k)) {
    last_vertex_key_ = k;
    last_vertex_module_ = m;
    return m;
  }
  std::string text =
      program ? VertexProgramHlsl(
                    std::vector<unsigned>(state.vs->program.begin(), state.vs->program.end()),
                    a.input_mask, a.conversions)
              : FixedVertexHlsl(a.input_mask, a.pretransformed, a.conversions, fixed);
  // These edits mirror the widescreen and point mixes in the key: each runs under the same
  // condition as its mix.
  if (wide) text = NarrowForWidescreen(std::move(text));
  if (points) text = WithPointSize(std::move(text), point_size);
  // The last-module fields are not updated here, so the next draw with this key goes through Find
  // before the shortcut can apply.
  return shaders_->Get(k, text, ShaderStage::kVertex);
}

VkShaderModule VulkanBackend::PixelModule(const State& state, const TexInfo* tex) {
  const PixelKey key = MakePixelKey(state, tex);
  // Modules live as long as the renderer: a key equal to the last one names
  // the same module, with no hash and no lookup.
  if (last_pixel_module_ && std::memcmp(&key, &last_pixel_key_, sizeof key) == 0)
    return last_pixel_module_;
  // The generated text depends on the PixelKey alone, so hashing its bytes is enough to name the
  // module.
  const uint64_t k = Hash(&key, sizeof key, kHashSeed) ^ kPixelMix;
  if (VkShaderModule m = shaders_->Find(k)) {
    last_pixel_key_ = key;
    last_pixel_module_ = m;
    return m;
  }
  return shaders_->Get(k, PixelHlsl(key), ShaderStage::kPixel);
}

// Returns the pipeline for a key, building it on first use, or VK_NULL_HANDLE if Vulkan refused
// it. The key must have been made from the draw now in assembled_, since the number of vertex
// bindings is read from there and not from the key.
VkPipeline VulkanBackend::EnsurePipeline(const PipelineKey& key, const State& state) {
  // Pipelines too live as long as the renderer.
  if (last_pipeline_ && key == last_pipeline_key_) return last_pipeline_;
  if (auto it = pipelines_.find(key); it != pipelines_.end()) {
    last_pipeline_key_ = key;
    last_pipeline_ = it->second;
    return it->second;
  }
  // A key that failed once is not tried again, which spares a costly creation attempt and a log
  // line on each later draw.
  if (failed_pipelines_.count(key)) return VK_NULL_HANDLE;

  VkPipelineShaderStageCreateInfo stages[2]{};
  for (int i = 0; i < 2; ++i) {
    stages[i].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    stages[i].pName = "main";
  }
  stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
  // The key holds module handles as plain integers so that it can be hashed and compared as bytes;
  // here they become handles again.
  stages[0].module = reinterpret_cast<VkShaderModule>(key.vertex_module);
  stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
  stages[1].module = reinterpret_cast<VkShaderModule>(key.pixel_module);

  std::vector<VkVertexInputBindingDescription> bindings;
  // The limit of 16 is the size of stream_strides.
  for (uint32_t s = 0; s < assembled_.stream_count && s < 16; ++s)
    bindings.push_back({s, key.stream_strides[s], VK_VERTEX_INPUT_RATE_VERTEX});
  const std::vector<VkVertexInputAttributeDescription> attributes = VertexAttributes(key);
  VkPipelineVertexInputStateCreateInfo input{
      VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  input.vertexBindingDescriptionCount = static_cast<uint32_t>(bindings.size());
  input.pVertexBindingDescriptions = bindings.data();
  input.vertexAttributeDescriptionCount = static_cast<uint32_t>(attributes.size());
  input.pVertexAttributeDescriptions = attributes.data();

  VkPipelineInputAssemblyStateCreateInfo assembly{
      VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
  switch (key.primitive_class) {
    case kTopologyPoints:
      assembly.topology = VK_PRIMITIVE_TOPOLOGY_POINT_LIST;
      break;
    case kTopologyLines:
      assembly.topology =
          key.strip ? VK_PRIMITIVE_TOPOLOGY_LINE_STRIP : VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
      break;
    default:
      assembly.topology =
          key.strip ? VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP : VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
      break;
  }
  // Restart indices cut strips apart. Vulkan does not allow restart on list topologies without an
  // extra feature, and points are drawn as a list even when strip is set.
  assembly.primitiveRestartEnable = key.strip && key.primitive_class != kTopologyPoints;

  VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
  // Only the counts are given: the rectangles are dynamic state and are set while recording.
  viewport.viewportCount = 1;
  viewport.scissorCount = 1;

  VkPipelineRasterizationStateCreateInfo raster{
      VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
  raster.depthClampEnable = depth_clamp_;
  raster.polygonMode = VK_POLYGON_MODE_FILL;
  // Back faces are what gets culled, so the direction is chosen through frontFace: to cull
  // clockwise triangles, counter-clockwise ones are declared the front.
  raster.cullMode = key.cull_enable ? VK_CULL_MODE_BACK_BIT : VK_CULL_MODE_NONE;
  raster.frontFace = key.cull_clockwise ? VK_FRONT_FACE_COUNTER_CLOCKWISE : VK_FRONT_FACE_CLOCKWISE;
  raster.lineWidth = 1.0f;

  VkPipelineMultisampleStateCreateInfo multisample{
      VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
  multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;

  VkPipelineDepthStencilStateCreateInfo depth{
      VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
  // Without a depth attachment the struct stays zero, which leaves the depth and stencil tests
  // off.
  if (key.has_depth) {
    depth.depthTestEnable = key.depth_test;
    depth.depthWriteEnable = key.depth_write;
    depth.depthCompareOp = CompareOp(key.depth_function);
    depth.stencilTestEnable = key.stencil_enable;
    VkStencilOpState s{};
    s.failOp = StencilOp(key.stencil_fail);
    s.depthFailOp = StencilOp(key.stencil_depth_fail);
    s.passOp = StencilOp(key.stencil_pass);
    s.compareOp = CompareOp(key.stencil_function);
    s.compareMask = key.stencil_read_mask;
    s.writeMask = key.stencil_write_mask;
    // Vulkan ignores this value because the stencil reference is dynamic below. That is why the
    // reference can be absent from the key, and why draws with different references can share a
    // pipeline.
    s.reference = state.Method(0x368) & 0xFF;
    depth.front = depth.back = s;
  }

  VkPipelineColorBlendAttachmentState blend{};
  blend.blendEnable = key.blend_enable;
  auto no_saturate = [](VkBlendFactor f, VkBlendFactor instead) {
    return f == VK_BLEND_FACTOR_SRC_ALPHA_SATURATE ? instead : f;
  };
  blend.srcColorBlendFactor = BlendFactor(key.blend_source, false);
  // A destination word of 11 or 0x308 comes back from BlendFactor as the saturate factor and is
  // replaced by zero here.
  blend.dstColorBlendFactor =
      no_saturate(BlendFactor(key.blend_destination, false), VK_BLEND_FACTOR_ZERO);
  blend.srcAlphaBlendFactor = no_saturate(BlendFactor(key.blend_source, true), VK_BLEND_FACTOR_ONE);
  blend.dstAlphaBlendFactor =
      no_saturate(BlendFactor(key.blend_destination, true), VK_BLEND_FACTOR_ZERO);
  blend.colorBlendOp = blend.alphaBlendOp = BlendOp(key.blend_equation);
  blend.colorWriteMask = key.write_mask & 15;
  VkPipelineColorBlendStateCreateInfo blending{
      VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
  blending.attachmentCount = 1;
  blending.pAttachments = &blend;

  // These four must be set in the command buffer before drawing with the pipeline. Removing one
  // from the list would bake its value in, and the key would then have to carry it. The count
  // below must match the list.
  const VkDynamicState dynamic_states[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                           VK_DYNAMIC_STATE_BLEND_CONSTANTS,
                                           VK_DYNAMIC_STATE_STENCIL_REFERENCE};
  VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
  dynamic.dynamicStateCount = 4;
  dynamic.pDynamicStates = dynamic_states;

  VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
  info.stageCount = 2;
  info.pStages = stages;
  info.pVertexInputState = &input;
  info.pInputAssemblyState = &assembly;
  info.pViewportState = &viewport;
  info.pRasterizationState = &raster;
  info.pMultisampleState = &multisample;
  info.pDepthStencilState = &depth;
  info.pColorBlendState = &blending;
  info.pDynamicState = &dynamic;
  info.layout = pipeline_layout_;
  // The pass must agree with has_depth, since a pipeline can only be used inside a render pass
  // compatible with the one it was made for.
  info.renderPass = key.has_depth ? depth_pass_ : color_pass_;
  VkPipeline pipeline;
  const VkResult r =
      vkCreateGraphicsPipelines(device_, pipeline_cache_, 1, &info, nullptr, &pipeline);
  if (r != VK_SUCCESS) {
    failed_pipelines_.insert(key);
    logx::Write(logx::kInfo, "vulkan: vkCreateGraphicsPipelines failed res=%d", r);
    return VK_NULL_HANDLE;
  }
  ++counters_.pipelines_created;
  pipelines_.emplace(key, pipeline);
  return pipeline;
}

// Returns a set for these views and samplers, reusing the last or a stored one where it can. When
// the pool is full, every earlier set becomes invalid, so a caller must not hold on to a set
// across calls.
VkDescriptorSet VulkanBackend::EnsureDescriptorSet(const DescriptorKey& key) {
  if (last_set_ && key == last_set_key_) return last_set_;
  if (auto it = sets_.find(key); it != sets_.end()) {
    last_set_key_ = key;
    last_set_ = it->second;
    return last_set_;
  }
  VkDescriptorSetAllocateInfo alloc{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
  alloc.descriptorPool = descriptor_pool_;
  alloc.descriptorSetCount = 1;
  alloc.pSetLayouts = &set_layout_;
  VkDescriptorSet set = VK_NULL_HANDLE;
  // Some drivers hand out sets past the pool's size; the pool is taken as
  // full at its size all the same, so every driver behaves alike.
  if (sets_allocated_ >= kMaxDescriptorSets ||
      vkAllocateDescriptorSets(device_, &alloc, &set) != VK_SUCCESS) {
    // The pool is full: what this frame recorded runs first, and every
    // frame in flight finishes, before the sets they use are recycled.
    SubmitAndRestart();
    // The order matters: resetting the pool frees its sets, which is illegal while the GPU still
    // uses them. The map and the last set are emptied too, or later lookups would return freed
    // handles.
    vkDeviceWaitIdle(device_);
    sets_.clear();
    last_set_ = VK_NULL_HANDLE;
    last_set_key_ = {};
    Check(vkResetDescriptorPool(device_, descriptor_pool_, 0), "descriptor pool reset");
    sets_allocated_ = 0;
    // A second failure, now with an empty pool, is final: the caller gets VK_NULL_HANDLE and
    // nothing is stored.
    if (vkAllocateDescriptorSets(device_, &alloc, &set) != VK_SUCCESS) {
      logx::Write(logx::kInfo, "vulkan: vkAllocateDescriptorSets failed");
      return VK_NULL_HANDLE;
    }
  }
  ++sets_allocated_;
  // Both ranges start at offset 0 of the same buffer. The place of a draw's constants is given as
  // a dynamic offset at bind time, so new constants need no new set.
  VkDescriptorBufferInfo buffers[2] = {{dynamic_, 0, kVertexConstantBytes},
                                       {dynamic_, 0, sizeof(DrawConstants)}};
  VkDescriptorImageInfo images[4], samplers[4];
  for (int s = 0; s < 4; ++s) {
    // The views must be in the shader-read layout by the time a draw samples them; writing the set
    // does not move them there.
    images[s] = {VK_NULL_HANDLE, key.views[s], VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    samplers[s] = {key.samplers[s], VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED};
  }
  VkWriteDescriptorSet writes[3]{};
  for (auto& w : writes) {
    w.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    w.dstSet = set;
  }
  writes[0].dstBinding = kConstantBindingBase;
  writes[0].descriptorCount = 2;
  writes[0].descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
  writes[0].pBufferInfo = buffers;
  writes[1].dstBinding = kTextureBindingBase;
  writes[1].descriptorCount = 4;
  writes[1].descriptorType = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
  writes[1].pImageInfo = images;
  writes[2].dstBinding = kSamplerBindingBase;
  writes[2].descriptorCount = 4;
  writes[2].descriptorType = VK_DESCRIPTOR_TYPE_SAMPLER;
  writes[2].pImageInfo = samplers;
  // The set was only just allocated, so no recorded command uses it yet and it may be written
  // without waiting.
  vkUpdateDescriptorSets(device_, 3, writes, 0, nullptr);
  sets_.emplace(key, set);
  last_set_key_ = key;
  last_set_ = set;
  return set;
}

}  // namespace gpu::vulkan
