// One guest draw recorded into the frame's command buffer.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/app/log.h"
#include "runtime/app/settings/settings.h"
#include "runtime/gpu/dirty/dirty.h"
#include "runtime/gpu/shaders/generate.h"
#include "runtime/gpu/vulkan/backend.h"
#include "runtime/gpu/vulkan/draw_constants.h"

namespace gpu::vulkan {
namespace {

// RecordDraw copies this many bytes out of state.constants, so that array may not be smaller.
constexpr uint32_t kVertexConstantBytes = 3072;
constexpr uint32_t kMStencilReference = 0x368;
constexpr uint64_t kLoggedDraws = 3;

// The viewport's rectangle, narrowed by the first scissor rectangle, at the
// target's scale.
VkRect2D DrawScissor(const State& state, const Target& color) {
  // The scale is taken from the widths and used for y as well. For a 1280-wide target drawn at
  // 2560, s is 2, so x = 10 and width = 100 give l = 20 and r = 220.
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
  // Edges that cross, say l = 300 and r = 200, would wrap to a huge unsigned extent; they give 0
  // instead, which draws nothing. The clamps have already kept the offsets from going negative,
  // which Vulkan forbids.
  return {{static_cast<int32_t>(l), static_cast<int32_t>(t)},
          {static_cast<uint32_t>(std::max<int64_t>(r - l, 0)),
           static_cast<uint32_t>(std::max<int64_t>(b - t, 0))}};
}

DynamicStates DrawDynamicStates(const State& state, const Target& color) {
  DynamicStates d;
  // The viewport spans the whole scaled target; the guest's own viewport enters here only through
  // the scissor. Starting at the bottom with a negative height flips y: at 1440 rows, y = +1 lands
  // on the top edge, 0, and y = -1 on the bottom edge, 1440.
  d.viewport = {0,
                static_cast<float>(color.scaled_height),
                static_cast<float>(color.scaled_width),
                -static_cast<float>(color.scaled_height),
                0.0f,
                1.0f};
  d.scissor = DrawScissor(state, color);
  BlendConstants(state, d.blend);
  d.stencil_reference = state.Method(kMStencilReference) & 0xFF;
  return d;
}

}  // namespace

// bound_ mirrors what the command buffer holds, so a command is recorded only when a value
// differs. Each branch must update the mirror along with the command, or later draws would skip a
// change they need. RecordDraw calls this after the constant uploads, because vsc_offset_ and
// dc_offset_ are read here.
void VulkanBackend::RecordDrawState(VkCommandBuffer cmd, const DrawPlan& plan) {
  if (bound_.pipeline != plan.pipeline) {
    vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, plan.pipeline);
    ++counters_.pipeline_binds;
    bound_.pipeline = plan.pipeline;
  }
  // Vulkan matches dynamic offsets to the set's dynamic bindings in binding order, so vertex
  // constants stay first and draw constants second. New offsets alone force a bind, even with the
  // same set.
  const uint32_t dynamic_offsets[2] = {static_cast<uint32_t>(vsc_offset_),
                                       static_cast<uint32_t>(dc_offset_)};
  if (bound_.set != plan.set || !SameBits(bound_.dynamic_offsets, dynamic_offsets)) {
    vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline_layout_, 0, 1, &plan.set,
                            2, dynamic_offsets);
    ++counters_.set_binds;
    bound_.set = plan.set;
    std::memcpy(bound_.dynamic_offsets, dynamic_offsets, sizeof dynamic_offsets);
  }
  const DynamicStates& d = plan.dynamic;
  if (!bound_.viewport_set || !SameBits(bound_.viewport, d.viewport)) {
    vkCmdSetViewport(cmd, 0, 1, &d.viewport);
    ++counters_.viewports;
    bound_.viewport_set = true;
    bound_.viewport = d.viewport;
  }
  if (!bound_.scissor_set || !SameBits(bound_.scissor, d.scissor)) {
    vkCmdSetScissor(cmd, 0, 1, &d.scissor);
    ++counters_.scissors;
    bound_.scissor_set = true;
    bound_.scissor = d.scissor;
  }
  if (!bound_.blend_set || !SameBits(bound_.blend, d.blend)) {
    vkCmdSetBlendConstants(cmd, d.blend);
    ++counters_.blend_constants;
    bound_.blend_set = true;
    std::memcpy(bound_.blend, d.blend, sizeof d.blend);
  }
  if (!bound_.stencil_set || bound_.stencil_reference != d.stencil_reference) {
    vkCmdSetStencilReference(cmd, VK_STENCIL_FACE_FRONT_AND_BACK, d.stencil_reference);
    ++counters_.stencil_references;
    bound_.stencil_set = true;
    bound_.stencil_reference = d.stencil_reference;
  }
}

// One stage that asks for rebinding marks the whole result. A stage without a texture, or whose
// texture Describe rejects, gets size zero.
void VulkanBackend::BindStages(const State& state, Target* color, StageBindings& out) {
  out.must_rebind = false;
  for (unsigned s = 0; s < 4; ++s) {
    const StageBinding b = BindStage(s, state, color);
    out.key.views[s] = b.view;
    out.key.samplers[s] = b.sampler;
    out.tex[s] = b.info;
    out.sizes[s] = {};
    out.must_rebind |= b.must_rebind;
    TextureDesc desc;
    if (b.info.kind != TexInfo::kNone && Describe(state.textures[s], desc))
      out.sizes[s] = {static_cast<float>(desc.width), static_cast<float>(desc.height)};
  }
}

// Tries to keep the last plan and swap only its descriptor set. On false, plan is not to be used,
// but stages is filled, so Draw hands it to PlanDraw rather than binding the stages twice.
bool VulkanBackend::PlanTextureChange(const State& state, DrawPlan& plan, StageBindings& stages) {
  plan = memo_.plan();
  BindStages(state, plan.color, stages);
  // Other kinds of texture or other sizes make other shaders or constants.
  if (stages.must_rebind || std::memcmp(&stages.tex, &memo_.tex(), sizeof stages.tex) != 0 ||
      stages.sizes != memo_.sizes())
    return false;
  plan.set = EnsureDescriptorSet(stages.key);
  return plan.set && memo_.KeepTextures(state, plan.set);
}

// Works out what RecordDraw needs without recording the draw itself; false drops the draw. When
// bound is not null it holds stages already filled for this state.
bool VulkanBackend::PlanDraw(const State& state, const StageBindings* bound, DrawPlan& plan,
                             StageBindings& stages, DrawConstants& dc) {
  const Assembled& a = assembled_;
  Target* color = EnsureTarget(state.render_target, false);
  if (!color) return false;
  color->written = true;
  color->epoch = DirtyEpoch(color->data);
  Target* depth = nullptr;
  // A depth target that cannot be made does not stop the draw: depth stays null, and the
  // framebuffer and pipeline are made without one.
  if (state.depth_surface.resource || state.depth_surface.data) {
    depth = EnsureTarget(state.depth_surface, true);
    if (depth) depth->written = true;
    // Making the depth target may have replaced entries; look the colour
    // target up again by its key.
    color = EnsureTarget(state.render_target, false);
    if (!color) return false;
  }
  plan.color = color;
  plan.depth = depth;
  plan.framebuffer = EnsureFramebuffer(*color, depth);
  if (!plan.framebuffer) return false;

  // Draw passes its own stages object as bound, so this assigns it to itself and keeps what
  // PlanTextureChange filled.
  if (bound)
    stages = *bound;
  else
    BindStages(state, color, stages);
  const VkShaderModule vs = VertexModule(state);
  const VkShaderModule ps = PixelModule(state, stages.tex.data());
  if (!vs || !ps) return false;
  PipelineKey pkey = MakePipelineKey(state, a, depth != nullptr);
  // The handles stand for the shaders in the key, so a module must not be destroyed and its handle
  // value reused while a pipeline is cached under it.
  pkey.vertex_module = reinterpret_cast<uint64_t>(vs);
  pkey.pixel_module = reinterpret_cast<uint64_t>(ps);
  plan.pipeline = EnsurePipeline(pkey, state);
  if (!plan.pipeline) return false;

  // Before any upload: a full descriptor pool submits the frame, and this
  // draw's bytes must not sit in a region that starts over after them.
  plan.set = EnsureDescriptorSet(stages.key);
  if (!plan.set) return false;

  const bool program = (state.vs_handle & 1) && state.vs && !state.vs->program.empty();
  const FixedKey fixed = MakeFixedKey(state);
  // These are the guest's unscaled sizes, unlike the scaled ones in DrawDynamicStates. inputs
  // holds the address of the local fixed, so it must not outlive this call.
  const DrawInputs inputs{color->width,          color->height, program,
                          a.pretransformed != 0, &fixed,        stages.sizes};
  FillDrawConstants(state, inputs, dc);
  plan.dynamic = DrawDynamicStates(state, *color);
  return true;
}

// Three paths lead to RecordDraw: nothing changed, so the kept plan serves as it is; only textures
// changed, so its set is swapped; anything else, or a failed swap, is planned afresh. Assemble
// must come first, since the comparison, the plan and the recording all read its result.
void VulkanBackend::Draw(const State& state, uint32_t primitive, uint32_t start, uint32_t count,
                         const uint16_t* indices) {
  if (!device_) return;
  BeginFrame();
  ++draw_count_;
  Assembled& a = assembled_;
  if (!Assemble(state, primitive, start, count, reinterpret_cast<const unsigned char*>(indices), a))
    return;
  const bool widescreen = app::Widescreen();
  DrawPlan plan;
  StageBindings stages;
  const StateChange change = memo_.Compare(state, a, widescreen);
  bool reused = change == StateChange::kNone;
  if (reused)
    plan = memo_.plan();
  else if (change == StateChange::kTexturesOnly)
    reused = PlanTextureChange(state, plan, stages);
  if (reused) {
    // PlanDraw is skipped on this path, so its marks on the targets are repeated here.
    plan.color->written = true;
    plan.color->epoch = DirtyEpoch(plan.color->data);
    if (plan.depth) plan.depth->written = true;
    ++counters_.reused_plans;
    RecordDraw(state, plan, nullptr, primitive);
    return;
  }
  // Forgotten before planning, since EnsureTarget may replace targets the kept plan points to, and
  // a failure from here on must leave no plan to reuse.
  memo_.Forget();
  DrawConstants dc;
  if (!PlanDraw(state, change == StateChange::kTexturesOnly ? &stages : nullptr, plan, stages, dc))
    return;
  // A depth target that could not be made is tried for again by the next
  // draw, as are the stages that must be looked at every time.
  const bool depth_missing =
      !plan.depth && (state.depth_surface.resource || state.depth_surface.data);
  // Kept only once recorded: a reused plan brings no constants and relies on last_dc_, which
  // RecordDraw leaves as it was when Room fails.
  if (RecordDraw(state, plan, &dc, primitive) && !stages.must_rebind && !depth_missing)
    memo_.Keep(state, LayoutOf(a, widescreen), plan, stages.tex, stages.sizes);
}

// Uploads come first, then the render pass, then state and the draw call. False comes only from
// Room, before any byte of this draw is uploaded.
bool VulkanBackend::RecordDraw(const State& state, const DrawPlan& plan, const DrawConstants* dc,
                               uint32_t primitive) {
  const Assembled& a = assembled_;
  Target& color = *plan.color;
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
  // Room may submit the frame, so upload_generation_, commands_[frame_] and open_pass_ are read
  // only after it.
  if (!Room(total)) return false;

  // While epoch and generation stand, draws share one copy and its offset, which also spares a set
  // bind. A new generation makes the old offset stale, so even unchanged constants are copied
  // again.
  if (vsc_epoch_ != state.constants_epoch || vsc_generation_ != upload_generation_) {
    vsc_offset_ = Allocate(kVertexConstantBytes, uniform_alignment_);
    std::memcpy(dynamic_mapped_ + vsc_offset_, state.constants.data(), kVertexConstantBytes);
    vsc_epoch_ = state.constants_epoch;
    vsc_generation_ = upload_generation_;
    ++counters_.constant_uploads;
  }
  // Without new draw constants the draw's are the last ones uploaded.
  if (dc_generation_ != upload_generation_ || (dc && std::memcmp(&last_dc_, dc, sizeof *dc) != 0)) {
    if (dc) last_dc_ = *dc;
    dc_offset_ = Allocate(sizeof last_dc_, uniform_alignment_);
    std::memcpy(dynamic_mapped_ + dc_offset_, &last_dc_, sizeof last_dc_);
    dc_generation_ = upload_generation_;
    ++counters_.constant_uploads;
  }
  VkBuffer buffers[16];
  VkDeviceSize offsets[16];
  for (uint32_t s = 0; s < a.stream_count; ++s) {
    // Aligning to the stride makes the offset a whole number of vertices. A stride such as 20 is
    // no power of two, so this relies on Allocate taking such alignments.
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
  // Draws into the same framebuffer share one pass. Otherwise the open pass ends before the layout
  // transitions, which do not belong inside it, and the new layouts are noted on the targets for
  // the next transition.
  if (!open_pass_ || open_framebuffer_ != plan.framebuffer) {
    EndRenderPass();
    Transition(cmd, color.image, color.layout, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
               VK_IMAGE_ASPECT_COLOR_BIT);
    color.layout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    if (Target* depth = plan.depth) {
      Transition(cmd, depth->image, depth->layout, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
                 DepthAspect(depth->format));
      depth->layout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    }
    VkRenderPassBeginInfo begin{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    begin.renderPass = plan.depth ? depth_pass_ : color_pass_;
    begin.framebuffer = plan.framebuffer;
    begin.renderArea = {{0, 0}, {color.scaled_width, color.scaled_height}};
    vkCmdBeginRenderPass(cmd, &begin, VK_SUBPASS_CONTENTS_INLINE);
    open_pass_ = begin.renderPass;
    open_framebuffer_ = plan.framebuffer;
    // With the mirror cleared, RecordDrawState and the buffer binds below set everything again for
    // the new pass.
    bound_.Forget();
  }
  RecordDrawState(cmd, plan);
  uint32_t first_vertex = 0;
  if (at_start) {
    if (!bound_.stream_at_start) {
      const VkDeviceSize zero = 0;
      vkCmdBindVertexBuffers(cmd, 0, 1, &dynamic_, &zero);
      ++counters_.vertex_binds;
      bound_.stream_at_start = true;
    }
    // Offset 96 with stride 32 gives first vertex 3.
    first_vertex = static_cast<uint32_t>(offsets[0] / stride0);
  } else if (a.stream_count) {
    vkCmdBindVertexBuffers(cmd, 0, a.stream_count, buffers, offsets);
    ++counters_.vertex_binds;
    // Binding 0 now has another offset, so the next draw that reads from the buffer's start has to
    // bind again.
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
    // The 4-byte alignment above makes this exact for both sizes: offset 4096 is index 2048 in 16
    // bits and 1024 in 32.
    const uint32_t first_index = static_cast<uint32_t>(index_offset / (a.indices16 ? 2 : 4));
    // Vulkan adds this sum to each index: with bias 2 and first vertex 3, index 5 reads vertex 10.
    // When the streams are bound at their own offsets, first_vertex is 0.
    vkCmdDrawIndexed(cmd, a.index_count, 1, first_index,
                     a.index_bias + static_cast<int32_t>(first_vertex), 0);
  } else {
    vkCmdDraw(cmd, a.vertex_count, 1, first_vertex, 0);
  }
  ++counters_.draw_calls;

  if (draw_count_ <= kLoggedDraws) {
    logx::Write(logx::kInfo, "vulkan: Draw #%llu prim=%u verts=%u indices=%u rt=0x%08X",
                static_cast<unsigned long long>(draw_count_), primitive, a.vertex_count,
                a.index_count, color.data);
    // The first vertices, when stream 0 holds two of four floats each.
    if (a.stream_count && a.streams[0].size >= 32) {
      float v[8];
      std::memcpy(v, a.streams[0].data, sizeof v);
      logx::Write(logx::kInfo, "vulkan: Draw #%llu verts[0]: %g %g %g %g | verts[1]: %g %g %g %g",
                  static_cast<unsigned long long>(draw_count_), v[0], v[1], v[2], v[3], v[4], v[5],
                  v[6], v[7]);
    }
  }
  return true;
}

}  // namespace gpu::vulkan
