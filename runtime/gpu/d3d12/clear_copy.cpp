// Clears, copies between guest surfaces, and the depth copy.
#include <cstring>

#include "runtime/app/log.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/guest_range.h"
#include "runtime/gpu/d3d12/logic/clear_copy.h"
#include "runtime/gpu/d3d12/logic/hlsl_texts.h"
#include "runtime/gpu/d3d12/logic/targets.h"
#include "runtime/gpu/d3d12/renderer.h"
#include "runtime/gpu/formats/format_table.h"
#include "runtime/gpu/texture/surface_copy.h"

namespace gpu {
namespace d3d12 {
namespace {

constexpr uint64_t kDepthCopyKey = 0xFFFFFFFFFFFFFFFFull;

// Host pixels per guest pixel, from the widths alone: 640 guest pixels drawn as 1280 give 2.0, and
// a zero width gives 1. The target's `scale` is something else, a divisor of its colours.
double ScaleOf(const Target& t) {
  return t.width ? static_cast<double>(t.scaled_width) / t.width : 1.0;
}

// What a copy reads of its source target, taken before the destination's
// target is made: colour keys leave the size out, so a destination of
// another size at the source's address replaces the source's entry, and the
// copy still reads the picture that was there.
struct CopyFrom {
  ComPtr<ID3D12Resource> resource;
  D3D12_RESOURCE_STATES state;
  DXGI_FORMAT format;
  uint32_t width, height, scaled_width, scaled_height;
};

// An empty list stays empty, and the clear calls take zero rectangles as the whole view.
std::vector<D3D12_RECT> HostRects(const std::vector<IntRect>& rects) {
  std::vector<D3D12_RECT> out;
  for (const IntRect& r : rects) out.push_back({r.left, r.top, r.right, r.bottom});
  return out;
}

}  // namespace

// Clears the colour target, the depth target or both, as the flags ask: a bit of 0xF0 selects
// colour, a bit of 3 depth or stencil, so 0xF1 clears colour and depth. The same guest rectangles
// are scaled separately for each target, by that target's own ratio.
void D3D12Backend::Clear(const State& state, uint32_t count, const void* rects, uint32_t flags,
                         uint32_t color, float depth, uint32_t stencil) {
  MakeRoom(nullptr);
  if (Capturing()) {
    CapStep(state.render_target);
    std::fprintf(capture_file_, "%04u clear rt %08X ds %08X flags %X color %08X z %.3f\n",
                 capture_counter_++, state.render_target.data, state.depth_surface.data, flags,
                 color, depth);
  }
  Target* color_target = flags & 0xF0 ? EnsureTarget(state.render_target, false) : nullptr;
  Target* depth_target = flags & 3 ? EnsureTarget(state.depth_surface, true) : nullptr;
  std::vector<IntRect> guest;
  if (rects && count) {
    guest.resize(count);
    std::memcpy(guest.data(), rects, count * sizeof(IntRect));
  }
  std::array<float, 4> value = ColorOf(color);
  if (color_target) {
    Target& t = *color_target;
    const auto host = HostRects(ClearRects(state, count, rects ? guest.data() : nullptr, ScaleOf(t),
                                           t.scaled_width, t.scaled_height));
    // The clear may cover only some rectangles, so what the CPU wrote goes in first to make the
    // pixels around them current; uploading afterwards would overwrite the clear.
    if (LatchCpuWrite(t)) UploadTarget(t, state.render_target);
    Transition(t.resource.Get(), t.state, D3D12_RESOURCE_STATE_RENDER_TARGET);
    // Stored colours are the guest's divided by the scale: with scale 2, a red of 1.0 is stored as
    // 0.5. Alpha is not scaled.
    if (t.scale != 1.0f) {
      for (int i = 0; i < 3; ++i) value[i] /= t.scale;
    }
    list_->ClearRenderTargetView(View(t), value.data(), static_cast<UINT>(host.size()),
                                 host.data());
    // Marks the GPU's picture as newer than guest memory; Copy reads such a destination back
    // before it changes the memory.
    t.drawn = true;
  }
  if (depth_target) {
    Target& t = *depth_target;
    const auto host = HostRects(ClearRects(state, count, rects ? guest.data() : nullptr, ScaleOf(t),
                                           t.scaled_width, t.scaled_height));
    Transition(t.resource.Get(), t.state, D3D12_RESOURCE_STATE_DEPTH_WRITE);
    // Flag bits 1 and 2 have the values of D3D12's own depth and stencil clear flags, so they are
    // cast as they are. The stencil value is cut to its 8 bits: 0x1FF becomes 0xFF.
    list_->ClearDepthStencilView(Cpu(dsv_heap_.Get(), t.view, dsv_step_),
                                 static_cast<D3D12_CLEAR_FLAGS>(flags & 3), ClearDepth(depth),
                                 static_cast<UINT8>(stencil & 0xFF), static_cast<UINT>(host.size()),
                                 host.data());
    t.drawn = true;
  }
}

// Copies on the GPU when ChooseCopy picks the source's target, else in guest memory, after which a
// destination target of the same size is uploaded again. On the GPU, equal formats take a plain
// texture copy and differing ones a drawn blit.
void D3D12Backend::Copy(const Surface& source, const Surface& destination, uint32_t count,
                        uint32_t rects, uint32_t points) {
  MakeRoom(nullptr);
  Target* src = nullptr;
  if (source.resource != 0) {
    TargetSlot slot = FindTargetSlot(source, false);
    if (slot.entry && slot.same_size) {
      src = slot.entry;
      StampUse(slot.data);
    }
  }
  const CopyPath path = ChooseCopy(src != nullptr, src && src->drawn);
  if (Capturing()) {
    std::fprintf(capture_file_, "%04u copy %08X %s to %08X\n", capture_counter_++, source.data,
                 CopyPathName(path), destination.data);
  }
  if (path == CopyPath::kTarget) {
    CopyFrom held{src->resource, src->state,        src->format,       src->width,
                  src->height,   src->scaled_width, src->scaled_height};
    Target* dst = EnsureTarget(destination, false);
    // The source's own state while its entry stands, else the held one's.
    const TargetSlot again = FindTargetSlot(source, false);
    // A reference, so the transitions below update the record that later users of the resource
    // read; a stale one would make the next barrier start from a wrong state.
    D3D12_RESOURCE_STATES& held_state =
        again.entry && again.entry->resource.Get() == held.resource.Get() ? again.entry->state
                                                                          : held.state;
    if (!dst || dst->resource.Get() == held.resource.Get()) return;
    // A rectangle takes 16 bytes and a point 8. Widening the count first keeps a huge one from
    // wrapping past the check: 0x10000001 times 16 is only 0x10 in 32 bits. With no rectangles
    // given, the area both surfaces share is copied.
    const bool with_rects =
        count != 0 && rects != 0 &&
        guest::CheckRange(rects, static_cast<uint64_t>(count) * 16, "copy rectangles") &&
        (points == 0 || guest::CheckRange(points, static_cast<uint64_t>(count) * 8, "copy points"));
    const double k = ScaleOf(*dst);
    if (held.format == dst->format) {
      Transition(held.resource.Get(), held_state, D3D12_RESOURCE_STATE_COPY_SOURCE);
      Transition(dst->resource.Get(), dst->state, D3D12_RESOURCE_STATE_COPY_DEST);
      D3D12_TEXTURE_COPY_LOCATION from{}, to{};
      from.pResource = held.resource.Get();
      to.pResource = dst->resource.Get();
      auto copy = [&](const CopyBox& b) {
        if (!b.copy) return;
        // Box ends are exclusive, so a flat texture needs its back at 1; at 0 the box would be
        // empty and nothing copied.
        const D3D12_BOX box{b.left, b.top, 0, b.right, b.bottom, 1};
        list_->CopyTextureRegion(&to, b.x, b.y, 0, &from, &box);
      };
      if (with_rects) {
        for (uint32_t i = 0; i < count; ++i) {
          uint32_t r[4], p[2];
          guest::ReadBytes(rects + 16 * i, r, 16);
          if (points) guest::ReadBytes(points + 8 * i, p, 8);
          copy(SameFormatBox(r, points ? p : nullptr, k, held.scaled_width, held.scaled_height,
                             dst->scaled_width, dst->scaled_height));
        }
      } else {
        // This copy cannot scale, so the block must fit both sides: 1280 by 960 into 640 by 480
        // takes the top left 640 by 480.
        const uint32_t w = std::min(held.scaled_width, dst->scaled_width),
                       h = std::min(held.scaled_height, dst->scaled_height);
        copy({w > 0 && h > 0, 0, 0, w, h, 0, 0});
      }
    } else {
      Transition(held.resource.Get(), held_state, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
      Transition(dst->resource.Get(), dst->state, D3D12_RESOURCE_STATE_RENDER_TARGET);
      const D3D12_CPU_DESCRIPTOR_HANDLE view = View(*dst);
      list_->OMSetRenderTargets(1, &view, FALSE, nullptr);
      const uint32_t samples =
          CopySamples(held.scaled_width, held.width, dst->scaled_width, dst->width);
      // Draws one source rectangle, in guest pixels, with its top left at x, y of the destination.
      // An empty or inverted one draws nothing.
      auto blit = [&](int32_t l, int32_t t, int32_t r, int32_t b, int32_t x, int32_t y) {
        if (!(r > l && b > t)) return;
        const int32_t w = r - l, h = b - t;
        // The viewport keeps the whole rectangle, fractions included, so the picture stays in
        // proportion where it hangs over an edge; the scissor does the cutting. With k at 1.5, a
        // width of 21 gives 31.5.
        const D3D12_VIEWPORT viewport{static_cast<float>(k * x),
                                      static_cast<float>(k * y),
                                      static_cast<float>(k * w),
                                      static_cast<float>(k * h),
                                      0,
                                      1};
        const IntRect s = HostRect({x, y, x + w, y + h}, k, dst->scaled_width, dst->scaled_height);
        if (s.right <= s.left || s.bottom <= s.top) return;
        const D3D12_RECT scissor{s.left, s.top, s.right, s.bottom};
        list_->RSSetViewports(1, &viewport);
        list_->RSSetScissorRects(1, &scissor);
        const float sw = static_cast<float>(held.width), sh = static_cast<float>(held.height);
        // Left, top, width and height as fractions of the guest size, so the source's host scale
        // drops out: 160,120 to 480,360 of 640 by 480 gives 0.25, 0.25, 0.5, 0.5.
        const float rect[4] = {l / sw, t / sh, w / sw, h / sh};
        BlitWith(held.resource.Get(), held.format, rect,
                 {false, true, samples, 1.0f / dst->scale, dst->format, false});
      };
      if (with_rects) {
        for (uint32_t i = 0; i < count; ++i) {
          int32_t r[4], p[2];
          guest::ReadBytes(rects + 16 * i, r, 16);
          if (points) guest::ReadBytes(points + 8 * i, p, 8);
          blit(r[0], r[1], r[2], r[3], points ? p[0] : r[0], points ? p[1] : r[1]);
        }
      } else {
        blit(0, 0, static_cast<int32_t>(std::min(held.width, dst->width)),
             static_cast<int32_t>(std::min(held.height, dst->height)), 0, 0);
      }
    }
    dst->drawn = true;
    // Either branch has changed states or bindings since the last draw, so the next one must bind
    // its targets again.
    Unbind();
    if (Capturing()) {
      char name[32];
      std::snprintf(name, sizeof name, "%04u_copy_%08X", capture_counter_, dst->data);
      CapSave(dst->resource.Get(), dst->state, dst->format, dst->width, dst->height, dst->scale,
              name);
    }
    // Kept until the frame's work is done, also when its entry is gone.
    Release(std::move(held.resource));
    return;
  }
  // The copy changes only its rectangles of the destination's memory, and
  // its target then takes in the whole surface: what the GPU drew there
  // since the memory was last read comes into the memory first, or it
  // would be lost beside the rectangles.
  if (destination.resource != 0) {
    const TargetSlot drawn = FindTargetSlot(destination, false);
    if (drawn.entry && drawn.same_size && drawn.entry->drawn) ReadBackColor(*drawn.entry);
  }
  if (!CopySurfaceMemory(source, destination, count, rects, points)) {
    static std::atomic<uint32_t> s_skipped{0};
    // Counted across all calls, so a copy that fails every frame does not flood the log.
    if (logx::FirstFew(s_skipped, 8)) {
      logx::Write(logx::kError, "d3d12: CopyRects %08X to %08X skipped", source.data,
                  destination.data);
    }
    return;
  }
  if (destination.resource == 0) return;
  // No target is made here: the memory already holds the result, and only an existing picture of
  // it needs refreshing.
  TargetSlot slot = FindTargetSlot(destination, false);
  if (slot.entry && slot.same_size) {
    StampUse(slot.data);
    UploadTarget(*slot.entry, destination);
  }
}

// Makes the pipeline on first use and keeps it in full_screen_. A failure returns null and stores
// nothing, so the next call tries again.
ID3D12PipelineState* D3D12Backend::EnsureDepthCopyPipeline() {
  const auto it = full_screen_.find(kDepthCopyKey);
  if (it != full_screen_.end() && it->second) return it->second.Get();
  uint64_t vs_key = 0, ps_key = 0;
  ID3DBlob* vs = Compile(kDepthCopyHlsl, "vs", "vs_5_0", vs_key);
  ID3DBlob* ps = Compile(kDepthCopyHlsl, "psmain", "ps_5_0", ps_key);
  if (!vs || !ps) return nullptr;
  D3D12_GRAPHICS_PIPELINE_STATE_DESC d{};
  d.pRootSignature = root_.Get();
  d.VS = {vs->GetBufferPointer(), vs->GetBufferSize()};
  d.PS = {ps->GetBufferPointer(), ps->GetBufferSize()};
  d.SampleMask = 0xFFFFFFFFu;
  d.RasterizerState.FillMode = D3D12_FILL_MODE_SOLID;
  d.RasterizerState.CullMode = D3D12_CULL_MODE_NONE;
  d.RasterizerState.DepthClipEnable = TRUE;
  // Depth is written only while the test is enabled, so it is on with a comparison every pixel
  // passes. No render target or stencil is set up, so depth alone changes.
  d.DepthStencilState.DepthEnable = TRUE;
  d.DepthStencilState.DepthWriteMask = D3D12_DEPTH_WRITE_MASK_ALL;
  d.DepthStencilState.DepthFunc = D3D12_COMPARISON_FUNC_ALWAYS;
  d.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
  d.DSVFormat = DXGI_FORMAT_D24_UNORM_S8_UINT;
  d.SampleDesc.Count = 1;
  ComPtr<ID3D12PipelineState> pipeline;
  if (FAILED(device_->CreateGraphicsPipelineState(&d, IID_PPV_ARGS(&pipeline)))) return nullptr;
  full_screen_[kDepthCopyKey] = pipeline;
  return pipeline.Get();
}

// Overwrites the destination's depth by drawing the source's depth plane over all of it, with no
// colour target bound. The two must be different resources, since one cannot be in the sampled and
// the depth-write state at once; DepthCopyShortcut turns away equal entries.
void D3D12Backend::DrawDepthCopy(Target& source, Target& destination,
                                 ID3D12PipelineState* pipeline) {
  if (Capturing()) {
    std::fprintf(capture_file_, "%04u depth copy %08X to %08X\n", capture_counter_++, source.data,
                 destination.data);
  }
  Transition(source.resource.Get(), source.state, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
  Transition(destination.resource.Get(), destination.state, D3D12_RESOURCE_STATE_DEPTH_WRITE);
  const D3D12_CPU_DESCRIPTOR_HANDLE dsv = Cpu(dsv_heap_.Get(), destination.view, dsv_step_);
  list_->OMSetRenderTargets(0, nullptr, FALSE, &dsv);
  FullTarget(destination.scaled_width, destination.scaled_height);
  const uint32_t slot = AllocSrvSlots(1);
  D3D12_SHADER_RESOURCE_VIEW_DESC view{};
  // A depth format cannot be a shader view's format; this one reads the 24 depth bits as the red
  // channel and leaves the stencil out.
  view.Format = DXGI_FORMAT_R24_UNORM_X8_TYPELESS;
  view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
  view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
  view.Texture2D.MipLevels = 1;
  device_->CreateShaderResourceView(source.resource.Get(), &view,
                                    Cpu(srv_heap_.Get(), slot, srv_step_));
  const UploadArea area = Upload(256, 256);
  DrawFullScreen(pipeline, area.gpu, slot, EnsureBlitSamplers());
  destination.drawn = true;
  Unbind();
}

// Replaces a draw that copies one depth buffer's memory into another's as if it were colour. Both
// addresses must already have depth targets; none is made here. Each false return comes before
// anything is recorded, so the caller can still draw normally, while true means the copy is on the
// command list.
bool D3D12Backend::DepthCopyShortcut(const State& state) {
  if (state.render_target.resource == 0) return false;
  TextureDesc tex;
  if (state.textures[0] == 0 || !Describe(state.textures[0], tex) || Format(tex.format).depth ||
      tex.cube || tex.depth != 1) {
    return false;
  }
  uint32_t w = 0, h = 0;
  SurfaceSize(state.render_target, w, h);
  const auto into = targets_.find(
      TargetKey(SurfaceAddress(state.render_target.data), true, w, h, guest_width_, guest_height_));
  const auto from =
      targets_.find(TargetKey(tex.data, true, tex.width, tex.height, guest_width_, guest_height_));
  if (into == targets_.end() || from == targets_.end() || into == from) return false;
  ID3D12PipelineState* pipeline = EnsureDepthCopyPipeline();
  if (!pipeline) return false;
  DrawDepthCopy(from->second, into->second, pipeline);
  return true;
}

}  // namespace d3d12
}  // namespace gpu
