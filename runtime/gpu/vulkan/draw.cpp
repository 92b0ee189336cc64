// One guest draw recorded into the frame's command buffer.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/app/log.h"
#include "runtime/gpu/dirty/dirty.h"
#include "runtime/gpu/shaders/generate.h"
#include "runtime/gpu/vulkan/backend.h"
#include "runtime/gpu/vulkan/draw_constants.h"

namespace gpu::vulkan {
namespace {

constexpr uint32_t kVertexConstantBytes = 3072;
constexpr uint32_t kMStencilReference = 0x368;
constexpr uint64_t kLoggedDraws = 3;

// The viewport's rectangle, narrowed by the first scissor rectangle, at the
// target's scale.
VkRect2D DrawScissor(const State& state, const Target& color) {
  const float s = static_cast<float>(color.scaled_width) / static_cast<float>(color.width);
  const Viewport& v = state.viewport;
  int64_t l = static_cast<int64_t>(v.x * s), t = static_cast<int64_t>(v.y * s);
  int64_t r = static_cast<int64_t>((static_cast<float>(v.x) + v.width) * s);
  int64_t b = static_cast<int64_t>((static_cast<float>(v.y) + v.height) * s);
  if (state.scissor_count) {
    const Scissor& sc = state.scissors[0];
    l = std::max<int64_t>(l, static_cast<int64_t>(sc.x1 * s));
    t = std::max<int64_t>(t, static_cast<int64_t>(sc.y1 * s));
    r = std::min<int64_t>(r, static_cast<int64_t>(sc.x2 * s));
    b = std::min<int64_t>(b, static_cast<int64_t>(sc.y2 * s));
  }
  l = std::clamp<int64_t>(l, 0, color.scaled_width);
  r = std::clamp<int64_t>(r, 0, color.scaled_width);
  t = std::clamp<int64_t>(t, 0, color.scaled_height);
  b = std::clamp<int64_t>(b, 0, color.scaled_height);
  return {{static_cast<int32_t>(l), static_cast<int32_t>(t)},
          {static_cast<uint32_t>(std::max<int64_t>(r - l, 0)),
           static_cast<uint32_t>(std::max<int64_t>(b - t, 0))}};
}

}  // namespace

void VulkanBackend::RecordDrawState(VkCommandBuffer cmd, VkPipeline pipeline, VkDescriptorSet set,
                                    const State& state, const Target& color) {
  if (bound_.pipeline != pipeline) {
    vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
    ++counters_.pipeline_binds;
    bound_.pipeline = pipeline;
  }
  const uint32_t dynamic_offsets[2] = {static_cast<uint32_t>(vsc_offset_),
                                       static_cast<uint32_t>(dc_offset_)};
  if (bound_.set != set || !SameBits(bound_.dynamic_offsets, dynamic_offsets)) {
    vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline_layout_, 0, 1, &set, 2,
                            dynamic_offsets);
    ++counters_.set_binds;
    bound_.set = set;
    std::memcpy(bound_.dynamic_offsets, dynamic_offsets, sizeof dynamic_offsets);
  }
  const VkViewport viewport{0,
                            static_cast<float>(color.scaled_height),
                            static_cast<float>(color.scaled_width),
                            -static_cast<float>(color.scaled_height),
                            0.0f,
                            1.0f};
  if (!bound_.viewport_set || !SameBits(bound_.viewport, viewport)) {
    vkCmdSetViewport(cmd, 0, 1, &viewport);
    ++counters_.viewports;
    bound_.viewport_set = true;
    bound_.viewport = viewport;
  }
  const VkRect2D scissor = DrawScissor(state, color);
  if (!bound_.scissor_set || !SameBits(bound_.scissor, scissor)) {
    vkCmdSetScissor(cmd, 0, 1, &scissor);
    ++counters_.scissors;
    bound_.scissor_set = true;
    bound_.scissor = scissor;
  }
  float blend[4];
  BlendConstants(state, blend);
  if (!bound_.blend_set || !SameBits(bound_.blend, blend)) {
    vkCmdSetBlendConstants(cmd, blend);
    ++counters_.blend_constants;
    bound_.blend_set = true;
    std::memcpy(bound_.blend, blend, sizeof blend);
  }
  const uint32_t reference = state.Method(kMStencilReference) & 0xFF;
  if (!bound_.stencil_set || bound_.stencil_reference != reference) {
    vkCmdSetStencilReference(cmd, VK_STENCIL_FACE_FRONT_AND_BACK, reference);
    ++counters_.stencil_references;
    bound_.stencil_set = true;
    bound_.stencil_reference = reference;
  }
}

void VulkanBackend::Draw(const State& state, uint32_t primitive, uint32_t start, uint32_t count,
                         const uint16_t* indices) {
  if (!device_) return;
  BeginFrame();
  ++draw_count_;
  Assembled& a = assembled_;
  if (!Assemble(state, primitive, start, count, reinterpret_cast<const unsigned char*>(indices), a))
    return;
  Target* color = EnsureTarget(state.render_target, false);
  if (!color) return;
  color->written = true;
  color->epoch = DirtyEpoch(color->data);
  Target* depth = nullptr;
  if (state.depth_surface.resource || state.depth_surface.data) {
    depth = EnsureTarget(state.depth_surface, true);
    if (depth) depth->written = true;
    // Making the depth target may have replaced entries; look the colour
    // target up again by its key.
    color = EnsureTarget(state.render_target, false);
    if (!color) return;
  }
  VkFramebuffer framebuffer = EnsureFramebuffer(*color, depth);
  if (!framebuffer) return;

  DescriptorKey dkey;
  TexInfo tex[4];
  DrawInputs inputs{color->width, color->height, false, a.pretransformed != 0, nullptr, {}};
  for (unsigned s = 0; s < 4; ++s) {
    const StageBinding b = BindStage(s, state, color);
    dkey.views[s] = b.view;
    dkey.samplers[s] = b.sampler;
    tex[s] = b.info;
    TextureDesc desc;
    if (b.info.kind != TexInfo::kNone && Describe(state.textures[s], desc))
      inputs.texture_sizes[s] = {static_cast<float>(desc.width), static_cast<float>(desc.height)};
  }
  const VkShaderModule vs = VertexModule(state);
  const VkShaderModule ps = PixelModule(state, tex);
  if (!vs || !ps) return;
  PipelineKey pkey = MakePipelineKey(state, a, depth != nullptr);
  pkey.vertex_module = reinterpret_cast<uint64_t>(vs);
  pkey.pixel_module = reinterpret_cast<uint64_t>(ps);
  const VkPipeline pipeline = EnsurePipeline(pkey, state);
  if (!pipeline) return;

  // Before any upload: a full descriptor pool submits the frame, and this
  // draw's bytes must not sit in a region that starts over after them.
  const VkDescriptorSet set = EnsureDescriptorSet(dkey);
  if (!set) return;

  // One stream whose stride divides its offset from the buffer's start is
  // read through binding 0 held at that start and named by its first vertex,
  // so steady draws need no new binding. The stride must keep every
  // attribute at its alignment.
  const uint32_t stride0 = a.stream_count == 1 ? a.streams[0].stride : 0;
  const bool at_start = stride0 != 0 && stride0 % 4 == 0;

  // Every byte this draw uploads is reserved at once, so a frame whose
  // region fills up is submitted before, never between, the draw's uploads.
  uint64_t total = 2ull * uniform_alignment_ + kVertexConstantBytes + sizeof(DrawConstants) + 4;
  for (uint32_t s = 0; s < a.stream_count; ++s)
    total += a.streams[s].size + std::max<uint64_t>(16, a.streams[s].stride);
  const uint64_t index_bytes = a.indices ? uint64_t{a.index_count} * (a.indices16 ? 2 : 4) : 0;
  total += index_bytes;
  if (!Room(total)) return;

  if (vsc_epoch_ != state.constants_epoch || vsc_generation_ != upload_generation_) {
    vsc_offset_ = Allocate(kVertexConstantBytes, uniform_alignment_);
    std::memcpy(dynamic_mapped_ + vsc_offset_, state.constants.data(), kVertexConstantBytes);
    vsc_epoch_ = state.constants_epoch;
    vsc_generation_ = upload_generation_;
    ++counters_.constant_uploads;
  }
  const bool program = (state.vs_handle & 1) && state.vs && !state.vs->program.empty();
  const FixedKey fixed = MakeFixedKey(state);
  inputs.program = program;
  inputs.fixed = &fixed;
  DrawConstants dc;
  FillDrawConstants(state, inputs, dc);
  if (dc_generation_ != upload_generation_ || last_dc_.size() != sizeof dc ||
      std::memcmp(last_dc_.data(), &dc, sizeof dc) != 0) {
    dc_offset_ = Allocate(sizeof dc, uniform_alignment_);
    std::memcpy(dynamic_mapped_ + dc_offset_, &dc, sizeof dc);
    last_dc_.assign(reinterpret_cast<const uint8_t*>(&dc),
                    reinterpret_cast<const uint8_t*>(&dc) + sizeof dc);
    dc_generation_ = upload_generation_;
    ++counters_.constant_uploads;
  }
  VkBuffer buffers[16];
  VkDeviceSize offsets[16];
  for (uint32_t s = 0; s < a.stream_count; ++s) {
    offsets[s] = Allocate(a.streams[s].size, at_start ? stride0 : 16);
    std::memcpy(dynamic_mapped_ + offsets[s], a.streams[s].data, a.streams[s].size);
    buffers[s] = dynamic_;
  }
  uint64_t index_offset = 0;
  if (a.indices) {
    index_offset = Allocate(index_bytes, 4);
    std::memcpy(dynamic_mapped_ + index_offset, a.indices, index_bytes);
  }
  VkCommandBuffer cmd = commands_[frame_];
  if (!open_pass_ || open_framebuffer_ != framebuffer) {
    EndRenderPass();
    Transition(cmd, color->image, color->layout, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
               VK_IMAGE_ASPECT_COLOR_BIT);
    color->layout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    if (depth) {
      Transition(cmd, depth->image, depth->layout, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
                 DepthAspect(depth->format));
      depth->layout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    }
    VkRenderPassBeginInfo begin{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    begin.renderPass = depth ? depth_pass_ : color_pass_;
    begin.framebuffer = framebuffer;
    begin.renderArea = {{0, 0}, {color->scaled_width, color->scaled_height}};
    vkCmdBeginRenderPass(cmd, &begin, VK_SUBPASS_CONTENTS_INLINE);
    open_pass_ = begin.renderPass;
    open_framebuffer_ = framebuffer;
    bound_.Forget();
  }
  RecordDrawState(cmd, pipeline, set, state, *color);
  uint32_t first_vertex = 0;
  if (at_start) {
    if (!bound_.stream_at_start) {
      const VkDeviceSize zero = 0;
      vkCmdBindVertexBuffers(cmd, 0, 1, &dynamic_, &zero);
      ++counters_.vertex_binds;
      bound_.stream_at_start = true;
    }
    first_vertex = static_cast<uint32_t>(offsets[0] / stride0);
  } else if (a.stream_count) {
    vkCmdBindVertexBuffers(cmd, 0, a.stream_count, buffers, offsets);
    ++counters_.vertex_binds;
    bound_.stream_at_start = false;
  }
  if (a.indices) {
    // The index buffer too stays bound at the start; the draw names its
    // first index.
    const VkIndexType type = a.indices16 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32;
    if (!bound_.index_bound || bound_.index_type != type) {
      vkCmdBindIndexBuffer(cmd, dynamic_, 0, type);
      ++counters_.index_binds;
      bound_.index_bound = true;
      bound_.index_type = type;
    }
    const uint32_t first_index = static_cast<uint32_t>(index_offset / (a.indices16 ? 2 : 4));
    vkCmdDrawIndexed(cmd, a.index_count, 1, first_index,
                     a.index_bias + static_cast<int32_t>(first_vertex), 0);
  } else {
    vkCmdDraw(cmd, a.vertex_count, 1, first_vertex, 0);
  }
  ++counters_.draw_calls;

  if (draw_count_ <= kLoggedDraws) {
    logx::Write(logx::kInfo, "vulkan: Draw #%llu prim=%u verts=%u indices=%u rt=0x%08X",
                static_cast<unsigned long long>(draw_count_), primitive, a.vertex_count,
                a.index_count, color->data);
    // The first vertices, when stream 0 holds two of four floats each.
    if (a.stream_count && a.streams[0].size >= 32) {
      float v[8];
      std::memcpy(v, a.streams[0].data, sizeof v);
      logx::Write(logx::kInfo, "vulkan: Draw #%llu verts[0]: %g %g %g %g | verts[1]: %g %g %g %g",
                  static_cast<unsigned long long>(draw_count_), v[0], v[1], v[2], v[3], v[4], v[5],
                  v[6], v[7]);
    }
  }
}

}  // namespace gpu::vulkan
