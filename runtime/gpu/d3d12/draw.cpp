// One guest draw: assembly, targets, shaders, pipeline, constants, textures,
// samplers and the draw call; and the upload allocator and shader compiler
// the other paths share.
#include <d3dcompiler.h>

#include <cstring>

#include "runtime/app/log.h"
#include "runtime/app/settings/settings.h"
#include "runtime/gpu/d3d12/logic/draw_constants.h"
#include "runtime/gpu/d3d12/logic/numbers.h"
#include "runtime/gpu/d3d12/renderer.h"
#include "runtime/gpu/formats/texture_desc.h"
#include "runtime/gpu/shaders/generate.h"
#include "runtime/gpu/shaders/hash.h"

namespace gpu {
namespace d3d12 {
namespace {

// Vertex and pixel keys share the map shader_keys_. Pixel keys are XORed with this value on both
// lookup and insertion, so a vertex key and a pixel key that happen to be equal still land in
// different entries.
constexpr uint64_t kPixelKeyMark = 0x9e3779b97f4a7c15ull;

}  // namespace

// Finds CPU-writable space that the GPU can read, either inside the context's mapped buffer or in
// a buffer of its own when PlaceUpload says so. The area holds only until the context is reset, so
// the bytes must be written and used by commands recorded before that.
UploadArea D3D12Backend::Upload(uint64_t length, uint64_t alignment) {
  FrameContext& frame = Frame();
  const UploadPlace place = PlaceUpload(frame.upload_used, length, alignment);
  if (!place.own_buffer) {
    return {frame.upload.Get(), place.offset, frame.upload_cpu + place.offset,
            frame.upload->GetGPUVirtualAddress() + place.offset};
  }
  ComPtr<ID3D12Resource> own =
      MakeBuffer(D3D12_HEAP_TYPE_UPLOAD, place.own_size, D3D12_RESOURCE_STATE_GENERIC_READ);
  void* cpu = nullptr;
  D3D12_RANGE none{0, 0};
  if (!own || FAILED(own->Map(0, &none, &cpu))) {
    // Nothing to write into: the caller's bytes go to a scratch area that no
    // command reads, and the draw shows what it can.
    static std::vector<uint8_t> s_scratch;
    s_scratch.resize(length);
    logx::Write(logx::kError, "d3d12: no upload buffer of %llu bytes",
                static_cast<unsigned long long>(length));
    return {frame.upload.Get(), 0, s_scratch.data(), frame.upload->GetGPUVirtualAddress()};
  }
  // The plain pointer is taken first because Release empties own. The context's deferred list then
  // keeps the buffer alive, still mapped, until the GPU is done with it.
  ID3D12Resource* raw = own.Get();
  Release(std::move(own));
  return {raw, 0, static_cast<uint8_t*>(cpu), raw->GetGPUVirtualAddress()};
}

// The key chains the target, the entry point and the source text, so the same text compiled for
// another stage gets another entry. It is set on every path, failures included. The returned blob
// belongs to compiled_, so callers do not release it.
ID3DBlob* D3D12Backend::Compile(const std::string& text, const char* entry, const char* target,
                                uint64_t& key) {
  key = Hash(target, std::strlen(target), kHashSeed);
  key = Hash(entry, std::strlen(entry), key);
  key = Hash(text.data(), text.size(), key);
  const auto it = compiled_.find(key);
  if (it != compiled_.end()) return it->second.Get();
  ComPtr<ID3DBlob> blob, errors;
  const HRESULT hr = D3DCompile(text.data(), text.size(), nullptr, nullptr, nullptr, entry, target,
                                0, 0, &blob, &errors);
  if (FAILED(hr)) {
    const std::string message =
        errors ? std::string(static_cast<const char*>(errors->GetBufferPointer()),
                             errors->GetBufferSize())
               : "no message";
    for (const std::string& line : compile_failures_.Refused(key, target, message.c_str(), text))
      logx::Write(logx::kError, "%s", line.c_str());
    blob.Reset();
  }
  // A failed compile is stored as null. The next request for the same text then returns null at
  // once, without running the slow compiler or logging the error again.
  compiled_[key] = blob;
  return blob.Get();
}

// Picks the targets for the guest state, moves them to writable states and binds them. False means
// there is neither a color nor a depth target, so there is nothing to draw into.
bool D3D12Backend::BindTargets(const State& state) {
  Target* color = EnsureTarget(state.render_target, false);
  Target* depth = nullptr;
  if (state.Method(kMethodDepthEnable) || state.Method(kMethodStencilEnable) ||
      state.render_states[kRsDepthEnable] || state.render_states[kRsStencilEnable]) {
    depth = EnsureTarget(state.depth_surface, true);
    // Color and depth are only bound together when their scaled sizes match. With a 1280 by 960
    // color target and a 640 by 480 depth target, the depth is dropped and the draw goes on with
    // color alone.
    if (depth && color &&
        (depth->scaled_width != color->scaled_width ||
         depth->scaled_height != color->scaled_height)) {
      depth = nullptr;
    }
  }
  if (!color && !depth) return false;
  if (color) {
    // The upload has to come before the transition: whatever state it leaves the target in, the
    // barrier after it makes the target writable again.
    if (LatchCpuWrite(*color)) UploadTarget(*color, state.render_target);
    Transition(color->resource.Get(), color->state, D3D12_RESOURCE_STATE_RENDER_TARGET);
    color->drawn = true;
  }
  if (depth) {
    Transition(depth->resource.Get(), depth->state, D3D12_RESOURCE_STATE_DEPTH_WRITE);
    depth->drawn = true;
  }
  // Only the binding call is skipped when nothing changed. The transitions above must run
  // regardless, because the same target may have become a copy source since it was bound.
  if (color == bound_color_ && depth == bound_depth_) return true;
  D3D12_CPU_DESCRIPTOR_HANDLE rtv{}, dsv{};
  if (color) rtv = View(*color);
  if (depth) dsv = Cpu(dsv_heap_.Get(), depth->view, dsv_step_);
  list_->OMSetRenderTargets(color ? 1 : 0, color ? &rtv : nullptr, FALSE, depth ? &dsv : nullptr);
  bound_color_ = color;
  bound_depth_ = depth;
  return true;
}

// Copies the assembled vertices and indices into upload memory and issues the draw. Pipeline,
// targets and root arguments must already be set on the list. The arrays hold 16 streams, so
// stream_count must not exceed that.
void D3D12Backend::DrawGeometry(const Assembled& a) {
  D3D12_VERTEX_BUFFER_VIEW views[16] = {};
  for (uint32_t i = 0; i < a.stream_count; ++i) {
    const HostStream& s = a.streams[i];
    const UploadArea area = Upload(s.size, 16);
    if (s.data && s.size) std::memcpy(area.cpu, s.data, s.size);
    views[i] = {area.gpu, s.size, s.stride};
  }
  list_->IASetVertexBuffers(0, a.stream_count, views);
  D3D_PRIMITIVE_TOPOLOGY topology = D3D_PRIMITIVE_TOPOLOGY_POINTLIST;
  if (a.topology == kTopologyLines)
    topology = a.strip ? D3D_PRIMITIVE_TOPOLOGY_LINESTRIP : D3D_PRIMITIVE_TOPOLOGY_LINELIST;
  if (a.topology == kTopologyTriangles) {
    topology = a.strip ? D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP : D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
  }
  list_->IASetPrimitiveTopology(topology);
  if (a.index_count != 0) {
    // The size is computed in 64 bits before the upload: 300 indices take 600 bytes as 16-bit
    // values and 1,200 as 32-bit ones. A 4-byte alignment suits both formats.
    const uint64_t bytes = static_cast<uint64_t>(a.index_count) * (a.indices16 ? 2 : 4);
    const UploadArea area = Upload(bytes, 4);
    std::memcpy(area.cpu, a.indices, bytes);
    const D3D12_INDEX_BUFFER_VIEW view{area.gpu, static_cast<UINT>(bytes),
                                       a.indices16 ? DXGI_FORMAT_R16_UINT : DXGI_FORMAT_R32_UINT};
    list_->IASetIndexBuffer(&view);
    list_->DrawIndexedInstanced(a.index_count, 1, 0, a.index_bias, 0);
  } else {
    list_->DrawInstanced(a.vertex_count, 1, 0, 0);
  }
}

// Returns the cached pipeline for this key or builds it. The lookup goes by hash alone, so any
// state that changes the description below must be part of PsoKey, the shaders included. The
// pointer stays owned by pipelines_, and null means the draw has to be skipped.
ID3D12PipelineState* D3D12Backend::Pipeline(const PsoKey& k, ID3DBlob* vs, ID3DBlob* ps) {
  const uint64_t hash = HashPsoKey(k);
  const auto it = pipelines_.find(hash);
  if (it != pipelines_.end()) return it->second.Get();
  D3D12_GRAPHICS_PIPELINE_STATE_DESC d{};
  d.pRootSignature = root_.Get();
  d.VS = {vs->GetBufferPointer(), vs->GetBufferSize()};
  d.PS = {ps->GetBufferPointer(), ps->GetBufferSize()};
  D3D12_RENDER_TARGET_BLEND_DESC& rt = d.BlendState.RenderTarget[0];
  rt.BlendEnable = k.has_color && k.blend;
  rt.SrcBlend = static_cast<D3D12_BLEND>(BlendFactor(k.src, false));
  // The saturated source alpha factor is kept as a source factor but becomes zero as a destination
  // factor. The alpha factors are looked up with the flag set because D3D12 rejects color factors
  // in the alpha equation.
  const uint32_t dst = BlendFactor(k.dst, false);
  rt.DestBlend = static_cast<D3D12_BLEND>(dst == kBlendSrcAlphaSat ? uint32_t{kBlendZero} : dst);
  rt.SrcBlendAlpha = static_cast<D3D12_BLEND>(BlendFactor(k.src, true));
  rt.DestBlendAlpha = static_cast<D3D12_BLEND>(BlendFactor(k.dst, true));
  rt.BlendOp = rt.BlendOpAlpha = static_cast<D3D12_BLEND_OP>(BlendEquation(k.equation));
  rt.RenderTargetWriteMask = static_cast<UINT8>(k.has_color ? k.write_mask : 0);
  // Every sample bit is on. A mask of zero, which the cleared description would give, would
  // discard all output.
  d.SampleMask = 0xFFFFFFFFu;
  D3D12_RASTERIZER_DESC& r = d.RasterizerState;
  r.FillMode = k.fill == 0x1B01 ? D3D12_FILL_MODE_WIREFRAME : D3D12_FILL_MODE_SOLID;
  // The key says only whether to cull, and it is always the back side that goes. Which triangles
  // count as back is decided by front_ccw, so dropping the other side means flipping that flag.
  r.CullMode = k.cull ? D3D12_CULL_MODE_BACK : D3D12_CULL_MODE_NONE;
  r.FrontCounterClockwise = k.front_ccw ? TRUE : FALSE;
  r.DepthBias = k.depth_bias;
  r.SlopeScaledDepthBias = k.slope_bias;
  D3D12_DEPTH_STENCIL_DESC& z = d.DepthStencilState;
  z.DepthEnable = k.has_depth && k.depth_enable;
  z.DepthWriteMask =
      k.has_depth && k.depth_write ? D3D12_DEPTH_WRITE_MASK_ALL : D3D12_DEPTH_WRITE_MASK_ZERO;
  z.DepthFunc = static_cast<D3D12_COMPARISON_FUNC>(CompareFunction(k.depth_func));
  z.StencilEnable = k.has_depth && k.stencil_enable;
  z.StencilReadMask = static_cast<UINT8>(k.stencil_read);
  z.StencilWriteMask = static_cast<UINT8>(k.stencil_write);
  D3D12_DEPTH_STENCILOP_DESC face{};
  face.StencilFailOp = static_cast<D3D12_STENCIL_OP>(StencilOperation(k.stencil_fail));
  face.StencilDepthFailOp = static_cast<D3D12_STENCIL_OP>(StencilOperation(k.stencil_depth_fail));
  face.StencilPassOp = static_cast<D3D12_STENCIL_OP>(StencilOperation(k.stencil_pass));
  face.StencilFunc = static_cast<D3D12_COMPARISON_FUNC>(CompareFunction(k.stencil_func));
  // Both faces get the same stencil settings, as the key carries a single set.
  z.FrontFace = z.BackFace = face;
  D3D12_INPUT_ELEMENT_DESC inputs[16] = {};
  UINT n = 0;
  for (unsigned reg = 0; reg < 16; ++reg) {
    if (!(k.input_mask >> reg & 1)) continue;
    // Each element is packed as format in the low 8 bits, stream slot in the next 8 and byte
    // offset in the top 16. For example, 0x000C0102 is format 2 from slot 1 at offset 12. The
    // semantic index is the register number, while n counts only the registers in use, so the
    // array has no gaps.
    const uint32_t e = k.elements[reg];
    inputs[n++] = {"ATTR",
                   reg,
                   static_cast<DXGI_FORMAT>(e & 0xFF),
                   (e >> 8) & 0xFF,
                   e >> 16,
                   D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA,
                   0};
  }
  d.InputLayout = {inputs, n};
  d.PrimitiveTopologyType = k.topology == kTopologyPoints  ? D3D12_PRIMITIVE_TOPOLOGY_TYPE_POINT
                            : k.topology == kTopologyLines ? D3D12_PRIMITIVE_TOPOLOGY_TYPE_LINE
                                                           : D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
  d.NumRenderTargets = k.has_color ? 1 : 0;
  d.RTVFormats[0] = k.has_color ? static_cast<DXGI_FORMAT>(k.color_format) : DXGI_FORMAT_UNKNOWN;
  d.DSVFormat = k.has_depth ? DXGI_FORMAT_D24_UNORM_S8_UINT : DXGI_FORMAT_UNKNOWN;
  d.SampleDesc.Count = 1;
  // Points pass through a geometry shader. Fill and cull settings would apply to what that shader
  // emits, so the guest's wireframe and culling are overridden here. If the shader does not
  // compile, the pipeline is built without it.
  if (k.topology == kTopologyPoints) {
    uint64_t gs_key = 0;
    if (ID3DBlob* gs = Compile(PointHlsl(), "main", "gs_5_0", gs_key)) {
      d.GS = {gs->GetBufferPointer(), gs->GetBufferSize()};
      r.FillMode = D3D12_FILL_MODE_SOLID;
      r.CullMode = D3D12_CULL_MODE_NONE;
      r.FrontCounterClockwise = FALSE;
    }
  }
  ComPtr<ID3D12PipelineState> pipeline;
  const HRESULT hr = device_->CreateGraphicsPipelineState(&d, IID_PPV_ARGS(&pipeline));
  if (FAILED(hr)) {
    // The device gives a further reason only once it has been removed, so other failures log S_OK
    // as the reason.
    const HRESULT reason =
        hr == static_cast<HRESULT>(0x887A0005) ? device_->GetDeviceRemovedReason() : S_OK;
    logx::Write(logx::kError,
                "d3d12: pipeline creation failed hr=0x%08X (reason=0x%08X) (has_rt=%d, rtfmt=%d, "
                "has_ds=%d, dsfmt=%d, "
                "zen=%d, sten=%d, topo=%d, n_inputs=%u, blend=%d, src=%X, dst=%X, op=%X)",
                static_cast<unsigned>(hr), static_cast<unsigned>(reason), k.has_color,
                k.color_format, k.has_depth, k.has_depth ? 45 : 0, k.depth_enable, k.stencil_enable,
                k.topology, n, k.blend, k.src, k.dst, k.equation);
    DrainDebugMessages();
    pipeline.Reset();
  }
  // Failures are cached as null too, so a description that the driver refuses is tried and logged
  // once and not again on every draw.
  pipelines_[hash] = pipeline;
  return pipeline.Get();
}

void D3D12Backend::UploadConstants(const State& state, const DrawShaders& shaders,
                                   const DrawTextures& textures, uint32_t extent_width,
                                   uint32_t extent_height, DrawConstants& constants) {
  // Two buffers go up: the guest's constant registers for b0 and the values derived for this draw
  // for b1. D3D12 requires constant buffer addresses to be multiples of 256, hence the alignment.
  // The derived block is also left in constants for the caller, which passes it to the capture.
  const UploadArea guest = Upload(sizeof state.constants, 256);
  std::memcpy(guest.cpu, state.constants.data(), sizeof state.constants);
  ConstantInputs in;
  in.program = shaders.program;
  in.transform = shaders.transform;
  in.fixed = shaders.fixed;
  in.extent_width = extent_width;
  in.extent_height = extent_height;
  in.topology = assembled_.topology;
  // The ratio of host to guest pixels: a target 640 wide rendered at 1280 gives 2.0. Without a
  // target, or with a width of zero, the default stays and the division is avoided.
  if (const Target* t = DrawTarget(); t && t->width != 0) {
    in.point_ratio = static_cast<float>(t->scaled_width) / static_cast<float>(t->width);
  }
  for (int s = 0; s < 4; ++s) {
    in.is_target[s] = textures.is_target[s];
    in.stage_scale[s] = textures.stage_scale[s];
    in.spread[s] = textures.spread[s];
  }
  FillDrawConstants(state, in, constants);
  const UploadArea block = Upload(sizeof constants, 256);
  std::memcpy(block.cpu, &constants, sizeof constants);
  list_->SetGraphicsRootConstantBufferView(0, guest.gpu);
  list_->SetGraphicsRootConstantBufferView(1, block.gpu);
}

// Writes four texture views and picks four samplers, then points root parameters 2 and 3 at them.
// All four stages are filled even if the draw uses fewer, because the tables always span four
// entries.
void D3D12Backend::SetTextureViewsAndSamplers(const State& state, uint32_t clamp_stages,
                                              DrawTextures& textures) {
  const uint32_t first = AllocSrvSlots(4);
  for (unsigned s = 0; s < 4; ++s) {
    D3D12_SHADER_RESOURCE_VIEW_DESC& view = textures.views[s];
    if (!textures.resources[s]) {
      // A view without a resource still needs a valid format and dimension. The dimension follows
      // the kind of texture the stage expects, so that it agrees with the shader's declaration,
      // and reads through such a view give zero. Its mip count of 1 is also what the sampler code
      // below reads.
      view.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
      const uint8_t kind = textures.info[s].kind;
      view.ViewDimension = kind == TexInfo::kCube     ? D3D12_SRV_DIMENSION_TEXTURECUBE
                           : kind == TexInfo::kVolume ? D3D12_SRV_DIMENSION_TEXTURE3D
                                                      : D3D12_SRV_DIMENSION_TEXTURE2D;
      view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
      view.Texture2D.MipLevels = 1;  // the same member position for every shape used here
    }
    device_->CreateShaderResourceView(textures.resources[s], &view,
                                      Cpu(srv_heap_.Get(), first + s, srv_step_));
  }
  list_->SetGraphicsRootDescriptorTable(2, Gpu(srv_heap_.Get(), first, srv_step_));

  SamplerDesc descs[4];
  for (unsigned s = 0; s < 4; ++s) {
    const D3D12_SHADER_RESOURCE_VIEW_DESC& view = textures.views[s];
    const uint32_t mips =
        view.ViewDimension == D3D12_SRV_DIMENSION_TEXTURECUBE ? view.TextureCube.MipLevels
        : view.ViewDimension == D3D12_SRV_DIMENSION_TEXTURE3D ? view.Texture3D.MipLevels
                                                              : view.Texture2D.MipLevels;
    descs[s] = StageSampler(state, s, textures.info[s], (clamp_stages >> s & 1) != 0,
                            app::Get().anisotropy, mips);
  }
  // The four samplers are cached as one set, under a hash of all four descriptions. D3D12 limits a
  // shader-visible sampler heap to 2,048 entries, which is 512 such sets, so sets are reused where
  // possible. Descriptors are written only when the grant asks for it; otherwise its index already
  // holds them.
  const uint64_t key = Hash(descs, sizeof descs, kHashSeed);
  const SamplerRing::Grant grant = samplers_.Find(key, [this] { Submit(); });
  if (grant.create) {
    for (unsigned s = 0; s < 4; ++s) {
      const SamplerDesc& in = descs[s];
      D3D12_SAMPLER_DESC d{};
      d.Filter = static_cast<D3D12_FILTER>(in.filter);
      d.AddressU = static_cast<D3D12_TEXTURE_ADDRESS_MODE>(in.address_u);
      d.AddressV = static_cast<D3D12_TEXTURE_ADDRESS_MODE>(in.address_v);
      d.AddressW = static_cast<D3D12_TEXTURE_ADDRESS_MODE>(in.address_w);
      d.MipLODBias = in.mip_bias;
      d.MaxAnisotropy = in.max_anisotropy;
      d.ComparisonFunc = static_cast<D3D12_COMPARISON_FUNC>(in.comparison);
      std::memcpy(d.BorderColor, in.border, sizeof d.BorderColor);
      d.MinLOD = in.min_lod;
      d.MaxLOD = in.max_lod;
      device_->CreateSampler(&d, Cpu(sampler_heap_.Get(), grant.index + s, sampler_step_));
    }
  }
  list_->SetGraphicsRootDescriptorTable(3, Gpu(sampler_heap_.Get(), grant.index, sampler_step_));
}

// The viewport covers the whole target in scaled pixels, and the guest's clipping is left to the
// scissor. Without a target, neither is changed.
void D3D12Backend::SetViewportScissor(const State& state, uint32_t extent_width) {
  const Target* t = DrawTarget();
  if (!t) return;
  const D3D12_VIEWPORT viewport{
      0, 0, static_cast<float>(t->scaled_width), static_cast<float>(t->scaled_height), 0, 1};
  list_->RSSetViewports(1, &viewport);
  const IntRect r = DrawScissor(state, t->scaled_width, t->scaled_height, extent_width);
  const D3D12_RECT scissor{r.left, r.top, r.right, r.bottom};
  list_->RSSetScissorRects(1, &scissor);
}

// These two values are set on the list and are not part of the pipeline, so changing them does not
// build a new one. The stencil buffer has 8 bits, so a reference of 0x1FF is used as 0xFF.
void D3D12Backend::SetBlendFactorStencilRef(const State& state) {
  const std::array<float, 4> factor = BlendColor(state);
  list_->OMSetBlendFactor(factor.data());
  list_->OMSetStencilRef(state.Method(kMethodStencilRef) & 0xFF);
}

// Runs one guest draw from state to draw call. A failed step returns early and the draw is
// dropped, with the list still open and usable. The order matters: the targets and stages must be
// settled before the pixel shader and pipeline keys are made, and the pipeline must exist before
// constants are uploaded.
void D3D12Backend::Draw(const State& state, uint32_t primitive, uint32_t start, uint32_t count,
                        const uint16_t* indices) {
  if (Capturing()) CapStep(state.render_target);
  MakeRoom(&state);
  if (DepthCopyShortcut(state)) return;
  if (!Assemble(state, primitive, start, count, reinterpret_cast<const unsigned char*>(indices),
                assembled_)) {
    return;
  }
  if (!BindTargets(state)) return;

  DrawShaders shaders;
  // A guest program is used only if bit 0 of the handle is set and there is a program with
  // instructions. Otherwise the fixed-function shader is generated, and it transforms the vertices
  // unless they arrive already transformed.
  shaders.program = (state.vs_handle & 1) != 0 && state.vs && !state.vs->program.empty();
  shaders.transform = !shaders.program && !assembled_.pretransformed;
  shaders.fixed = MakeFixedKey(state);
  shaders.vs_key = VertexShaderKey(state, assembled_, shaders.program, shaders.fixed);
  ID3DBlob* vs = nullptr;
  // The lookup has two steps: the state key leads to a compile key, and that leads to the blob. A
  // hit avoids generating the shader text at all. States that produce identical text end up
  // sharing one blob, and a failed compile is found here as null.
  if (const auto it = shader_keys_.find(shaders.vs_key); it != shader_keys_.end()) {
    shaders.vs_compile = it->second;
    const auto blob = compiled_.find(it->second);
    vs = blob == compiled_.end() ? nullptr : blob->second.Get();
  } else {
    const std::string text =
        shaders.program
            ? VertexProgramHlsl(state.vs->program, assembled_.input_mask, assembled_.conversions)
            : FixedVertexHlsl(assembled_.input_mask, assembled_.pretransformed != 0,
                              assembled_.conversions, shaders.fixed);
    vs = Compile(text, "main", "vs_5_0", shaders.vs_compile);
    shader_keys_[shaders.vs_key] = shaders.vs_compile;
  }

  DrawTextures textures;
  BindStages(state, textures);
  // The targets are bound a second time because work done for the stages can undo the first
  // binding: Feedback leaves its target as a copy source, and a Submit clears the bindings. If
  // nothing changed, this costs little.
  if (!BindTargets(state)) return;

  PixelKey pixel_key = MakePixelKey(state, textures.info);
  pixel_key.quad = shaders.quad;
  shaders.ps_hash = PixelShaderKey(pixel_key);
  ID3DBlob* ps = nullptr;
  uint64_t ps_compile = 0;
  if (const auto it = shader_keys_.find(shaders.ps_hash ^ kPixelKeyMark);
      it != shader_keys_.end()) {
    ps_compile = it->second;
    const auto blob = compiled_.find(it->second);
    ps = blob == compiled_.end() ? nullptr : blob->second.Get();
  } else {
    ps = Compile(PixelHlsl(pixel_key), "main", "ps_5_0", ps_compile);
    shader_keys_[shaders.ps_hash ^ kPixelKeyMark] = ps_compile;
  }
  // Tested only after both shaders were tried, so a failure in one does not keep the other from
  // being compiled and cached.
  if (!vs || !ps) return;

  // Filled from what is really bound and not from the guest state, since BindTargets may have
  // dropped the depth target. A pipeline whose formats disagree with the bound targets would be
  // invalid.
  BoundTargets bound;
  bound.color = bound_color_ != nullptr;
  bound.color_format = bound_color_ ? static_cast<uint32_t>(bound_color_->format) : 0u;
  bound.depth = bound_depth_ != nullptr;
  if (bound_depth_) {
    bound.depth_scaled_width = bound_depth_->scaled_width;
    bound.depth_width = bound_depth_->width;
  }
  // The pipeline key takes the compile keys, so states whose shader text is the same can share a
  // pipeline.
  const PsoKey key = MakePsoKey(state, assembled_, bound, shaders.vs_compile, ps_compile);
  ID3D12PipelineState* pipeline = Pipeline(key, vs, ps);
  if (!pipeline) return;
  list_->SetPipelineState(pipeline);

  uint32_t extent_width = 0, extent_height = 0;
  SurfaceSize(bound_color_ ? state.render_target : state.depth_surface, extent_width,
              extent_height);
  DrawConstants constants;
  // The block is copied to the GPU as raw bytes, so it is cleared first to leave nothing undefined
  // in fields that are not filled in.
  std::memset(&constants, 0, sizeof constants);
  UploadConstants(state, shaders, textures, extent_width, extent_height, constants);
  if (Capturing()) {
    CaptureDraw(state, primitive, count, key, constants, textures, assembled_);
    // Only compiled blobs are cached, so the text is generated again for the capture, from the
    // same inputs that were used for compiling.
    const std::string vs_text =
        shaders.program
            ? VertexProgramHlsl(state.vs->program, assembled_.input_mask, assembled_.conversions)
            : FixedVertexHlsl(assembled_.input_mask, assembled_.pretransformed != 0,
                              assembled_.conversions, shaders.fixed);
    CaptureShader("vs", shaders.vs_key, vs_text);
    CaptureShader("ps", shaders.ps_hash, PixelHlsl(pixel_key));
  }
  SetTextureViewsAndSamplers(
      state, ClampStages(assembled_, shaders.program, shaders.fixed, pixel_key), textures);
  SetViewportScissor(state, extent_width);
  SetBlendFactorStencilRef(state);

  // The begin and end calls enclose nothing but the draw itself, and the value returned by the
  // first must be given to the second.
  const uint32_t query = BeginCountedDraw(state);
  DrawGeometry(assembled_);
  EndCountedDraw(query);
}

}  // namespace d3d12
}  // namespace gpu
