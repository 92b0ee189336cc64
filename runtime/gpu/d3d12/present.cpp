// Presentation and the full-screen passes: the blit every picture travels
// through, caller-supplied passes, the window's frame with the settings menu,
// and the end of a host frame.
#include <d3dcompiler.h>

#include <backends/imgui_impl_dx12.h>
#include <imgui.h>

#include <cstring>

#include "runtime/app/game_info/game_info.h"
#include "runtime/app/log.h"
#include "runtime/app/native_window.h"
#include "runtime/app/settings/settings.h"
#include "runtime/app/shell.h"
#include "runtime/app/window/ui_input.h"
#include "runtime/gpu/backend/create.h"
#include "runtime/gpu/d3d12/logic/hlsl_texts.h"
#include "runtime/gpu/d3d12/logic/presentation.h"
#include "runtime/gpu/d3d12/renderer.h"
#include "runtime/gpu/shaders/hash.h"

namespace gpu {
namespace d3d12 {
namespace {

// Place of the first back buffer's view in the render-target heap; buffer i uses 1024 + i.
constexpr uint32_t kBackBufferView = 1024;
// Textures are trimmed on every 60th present, only while more than 2048 are cached, and only those
// unused for over 600 presents.
constexpr uint64_t kTrimEvery = 60;
constexpr size_t kTrimAbove = 2048;
constexpr uint64_t kTrimAge = 600;

// The blit pipeline's key among the full-screen pipelines.
uint64_t BlitKey(bool blend, DXGI_FORMAT format) {
  // The format stays in the low 32 bits and the blend flag sits above it, so both variants of a
  // format are cached side by side.
  return (blend ? 1ull : 0ull) << 32 | static_cast<uint64_t>(format);
}

}  // namespace

// Only stores the ramp, of which `sizeof ramp_` bytes must be readable; the next Present turns it
// into texels and copies them to the gamma texture.
void D3D12Backend::SetGamma(const uint8_t* ramp) {
  std::memcpy(ramp_, ramp, sizeof ramp_);
  ramp_changed_ = true;
}

// Gives the first of four neighbouring samplers shared by all full-screen passes, and writes them
// only when the ring says the grant is new.
uint32_t D3D12Backend::EnsureBlitSamplers() {
  const SamplerRing::Grant grant = samplers_.Find(SamplerRing::kBlitKey, [this] { Submit(); });
  if (grant.create) {
    for (uint32_t i = 0; i < 4; ++i) {
      D3D12_SAMPLER_DESC d{};
      // The first sampler is linear and the other three are point.
      d.Filter = i == 0 ? D3D12_FILTER_MIN_MAG_MIP_LINEAR : D3D12_FILTER_MIN_MAG_MIP_POINT;
      d.AddressU = d.AddressV = d.AddressW = D3D12_TEXTURE_ADDRESS_MODE_CLAMP;
      d.MaxLOD = D3D12_FLOAT32_MAX;
      device_->CreateSampler(&d, Cpu(sampler_heap_.Get(), grant.index + i, sampler_step_));
    }
  }
  return grant.index;
}

// Draws one triangle without setting a vertex buffer. The caller must already have set the render
// target, viewport, scissor and any blend factor; both constant-buffer slots get the same address.
void D3D12Backend::DrawFullScreen(ID3D12PipelineState* pipeline,
                                  D3D12_GPU_VIRTUAL_ADDRESS constants, uint32_t first_srv,
                                  uint32_t sampler) {
  list_->SetPipelineState(pipeline);
  list_->SetGraphicsRootConstantBufferView(0, constants);
  list_->SetGraphicsRootConstantBufferView(1, constants);
  list_->SetGraphicsRootDescriptorTable(2, Gpu(srv_heap_.Get(), first_srv, srv_step_));
  list_->SetGraphicsRootDescriptorTable(3, Gpu(sampler_heap_.Get(), sampler, sampler_step_));
  list_->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  list_->DrawInstanced(3, 1, 0, 0);
}

// Returns the cached pipeline for `key` or builds it, and null when a shader or the pipeline
// fails. A hit compares nothing else, so the key must tell apart text, entry point, format and
// blend mode.
ID3D12PipelineState* D3D12Backend::FullScreenPipeline(uint64_t key, const char* hlsl,
                                                      const char* pixel_entry, DXGI_FORMAT format,
                                                      PassBlend blend) {
  const auto it = full_screen_.find(key);
  if (it != full_screen_.end() && it->second) return it->second.Get();
  uint64_t vs_key = 0, ps_key = 0;
  ID3DBlob* vs = Compile(hlsl, "vs", "vs_5_0", vs_key);
  ID3DBlob* ps = Compile(hlsl, pixel_entry, "ps_5_0", ps_key);
  if (!vs || !ps) return nullptr;
  D3D12_GRAPHICS_PIPELINE_STATE_DESC d{};
  d.pRootSignature = root_.Get();
  d.VS = {vs->GetBufferPointer(), vs->GetBufferSize()};
  d.PS = {ps->GetBufferPointer(), ps->GetBufferSize()};
  D3D12_RENDER_TARGET_BLEND_DESC& rt = d.BlendState.RenderTarget[0];
  rt.RenderTargetWriteMask = D3D12_COLOR_WRITE_ENABLE_ALL;
  if (blend == PassBlend::kFactor) {
    // factor × result + (1 − factor) × target, for colour and alpha alike.
    rt.BlendEnable = TRUE;
    rt.SrcBlend = rt.SrcBlendAlpha = D3D12_BLEND_BLEND_FACTOR;
    rt.DestBlend = rt.DestBlendAlpha = D3D12_BLEND_INV_BLEND_FACTOR;
    rt.BlendOp = rt.BlendOpAlpha = D3D12_BLEND_OP_ADD;
  } else if (blend == PassBlend::kOver) {
    // The source counts as already multiplied by its alpha: 0.25 at alpha 0.5 over 0.8 gives 0.25
    // + 0.5 × 0.8 = 0.65. The target's own alpha is kept.
    rt.BlendEnable = TRUE;
    rt.SrcBlend = D3D12_BLEND_ONE;
    rt.DestBlend = D3D12_BLEND_INV_SRC_ALPHA;
    rt.BlendOp = D3D12_BLEND_OP_ADD;
    rt.SrcBlendAlpha = D3D12_BLEND_ZERO;
    rt.DestBlendAlpha = D3D12_BLEND_ONE;
    rt.BlendOpAlpha = D3D12_BLEND_OP_ADD;
  }
  // The description starts zeroed, and a zero mask would drop every sample. Depth and stencil
  // tests stay off for the same reason.
  d.SampleMask = 0xFFFFFFFFu;
  d.RasterizerState.FillMode = D3D12_FILL_MODE_SOLID;
  d.RasterizerState.CullMode = D3D12_CULL_MODE_NONE;
  d.RasterizerState.DepthClipEnable = TRUE;
  d.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
  d.NumRenderTargets = 1;
  d.RTVFormats[0] = format;
  d.SampleDesc.Count = 1;
  ComPtr<ID3D12PipelineState> pipeline;
  if (FAILED(device_->CreateGraphicsPipelineState(&d, IID_PPV_ARGS(&pipeline)))) {
    logx::Write(logx::kError, "d3d12: full-screen pipeline creation failed");
    DrainDebugMessages();
    return nullptr;  // not cached: the next pass tries again
  }
  full_screen_[key] = pipeline;
  return pipeline.Get();
}

// Draws `source` into whatever target and viewport are bound. It needs two neighbouring
// descriptors, the source first and the gamma texture after it.
void D3D12Backend::BlitWith(ID3D12Resource* source, DXGI_FORMAT view_format, const float* rect,
                            const BlitOptions& o) {
  const uint32_t first = AllocSrvSlots(2);
  D3D12_SHADER_RESOURCE_VIEW_DESC view{};
  view.Format = view_format;
  view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
  view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
  view.Texture2D.MipLevels = 1;
  device_->CreateShaderResourceView(source, &view, Cpu(srv_heap_.Get(), first, srv_step_));
  view.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  device_->CreateShaderResourceView(gamma_.Get(), &view,
                                    Cpu(srv_heap_.Get(), first + 1, srv_step_));
  const uint32_t sampler = EnsureBlitSamplers();
  // Direct3D 12 wants constant buffers at multiples of 256 bytes, although only 32 bytes are
  // filled.
  const UploadArea area = Upload(256, 256);
  // The order is a contract with the blit shader, which reads these eight floats by position.
  const float constants[8] = {rect[0],
                              rect[1],
                              rect[2],
                              rect[3],
                              o.gamma ? 1.0f : 0.0f,
                              o.keep_alpha ? 1.0f : 0.0f,
                              static_cast<float>(o.samples),
                              o.brightness};
  std::memcpy(area.cpu, constants, sizeof constants);
  ID3D12PipelineState* pipeline =
      FullScreenPipeline(BlitKey(o.blend, o.format), kBlitHlsl, "psmain", o.format,
                         o.blend ? PassBlend::kOver : PassBlend::kNone);
  if (!pipeline) return;
  DrawFullScreen(pipeline, area.gpu, first, sampler);
}

void D3D12Backend::Blit(ID3D12Resource* source, DXGI_FORMAT view_format, const float* rect,
                        bool gamma, bool keep_alpha, uint32_t samples, float brightness,
                        DXGI_FORMAT target_format) {
  BlitWith(source, view_format, rect,
           {gamma, keep_alpha, samples, brightness, target_format, false});
}

void D3D12Backend::Pass(const char* hlsl, const char* pixel_entry, DXGI_FORMAT format,
                        D3D12_CPU_DESCRIPTOR_HANDLE target, uint32_t width, uint32_t height,
                        ID3D12Resource* const inputs[3], const DXGI_FORMAT formats[3],
                        const float* constants, float blend) {
  // A negative `blend` turns blending off; 0 still blends and leaves the target as it was.
  const bool blending = blend >= 0;
  // The seed carries format and blending, and the entry point is hashed on top, so two passes
  // sharing one HLSL text get separate pipelines.
  uint64_t key =
      Hash(hlsl, std::strlen(hlsl), static_cast<uint64_t>(format) * 2 + (blending ? 1 : 0));
  key = Hash(pixel_entry, std::strlen(pixel_entry), key);
  ID3D12PipelineState* pipeline = FullScreenPipeline(
      key, hlsl, pixel_entry, format, blending ? PassBlend::kFactor : PassBlend::kNone);
  if (!pipeline) return;
  const uint32_t first = AllocSrvSlots(4);
  for (uint32_t i = 0; i < 4; ++i) {
    D3D12_SHADER_RESOURCE_VIEW_DESC view{};
    // The fourth slot and missing inputs get null views, which read as zero. Direct3D 12 still
    // needs a format and dimension to describe them.
    view.Format = i < 3 && inputs[i] ? formats[i] : DXGI_FORMAT_B8G8R8A8_UNORM;
    view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
    view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    view.Texture2D.MipLevels = 1;
    device_->CreateShaderResourceView(i < 3 ? inputs[i] : nullptr, &view,
                                      Cpu(srv_heap_.Get(), first + i, srv_step_));
  }
  const UploadArea area = Upload(256, 256);
  // `constants` must point to at least eight floats.
  std::memcpy(area.cpu, constants, 8 * sizeof(float));
  list_->OMSetRenderTargets(1, &target, FALSE, nullptr);
  Unbind();
  FullTarget(width, height);
  if (blending) {
    const float factor[4] = {blend, blend, blend, blend};
    list_->OMSetBlendFactor(factor);
  }
  DrawFullScreen(pipeline, area.gpu, first, EnsureBlitSamplers());
}

// Fits the swap chain to the window's client area. A failed resize sets swap_broken_, which makes
// the next call try again even if the size has not changed.
void D3D12Backend::ResizeIfNeeded() {
  RECT client{};
  GetClientRect(app::NativeWindow(), &client);
  const uint32_t w = SwapExtent(client.right - client.left),
                 h = SwapExtent(client.bottom - client.top);
  if (w == window_width_ && h == window_height_ && !swap_broken_) return;
  // ResizeBuffers fails while a back buffer is referenced or in use, so recorded work is
  // submitted, the GPU is waited for and the references are dropped first.
  Submit();
  contexts_.WaitAll(*this);
  for (auto& buffer : back_buffers_) buffer.Reset();
  // The tearing flag must match the one the swap chain was made with; a resize cannot add or
  // remove it.
  if (FAILED(swap_->ResizeBuffers(kFrames, w, h, DXGI_FORMAT_B8G8R8A8_UNORM,
                                  tearing_ ? DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING : 0))) {
    // Without buffers there is nothing to present into; the next frame tries again.
    if (!swap_broken_)
      logx::Write(logx::kError, "d3d12: the swap chain could not be resized to %ux%u", w, h);
    swap_broken_ = true;
    return;
  }
  swap_broken_ = false;
  CreateBackBufferViews();
  // Recorded only after success, so the stored size is that of the buffers that exist.
  window_width_ = w;
  window_height_ = h;
}

// Builds at the start what each frame needs: the unblended blit pipeline, under the key Present
// later looks up, and the menu's device objects. When either fails it logs one cause and returns
// false.
bool D3D12Backend::PreparePresentation() {
  // Taken before compiling, so a refusal during this call can be told from earlier ones.
  const size_t refused = compile_failures_.Count();
  const bool picture =
      FullScreenPipeline(BlitKey(false, DXGI_FORMAT_B8G8R8A8_UNORM), kBlitHlsl, "psmain",
                         DXGI_FORMAT_B8G8R8A8_UNORM, PassBlend::kNone) != nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(app::UiLock());
    menu_ready_ = ImGui_ImplDX12_CreateDeviceObjects();
  }
  if (picture && menu_ready_) return true;
  // The last line is the cause the player is told.
  if (!picture && compile_failures_.Count() > refused) {
    logx::Write(logx::kError, "d3d12: %s",
                RefusedShadersCause("the renderer's shaders", compile_failures_.Last()).c_str());
  } else if (!picture) {
    logx::Write(logx::kError,
                "d3d12: the device cannot make the pipeline every picture is "
                "drawn with");
  } else {
    // The user-interface library keeps its compiler's message to itself.
    logx::Write(logx::kError, "d3d12: %s",
                RefusedShadersCause("the settings menu's shaders", "").c_str());
  }
  return false;
}

void D3D12Backend::DrawMenu() {
  // Without its device objects the user-interface library would make them
  // again at every frame, compiling its shaders anew each time.
  if (!menu_ready_) return;
  // Held for the whole interface frame, including the game's hook; the mutex is recursive, so code
  // called on this thread may lock it again.
  std::lock_guard<std::recursive_mutex> lock(app::UiLock());
  ImGui_ImplDX12_NewFrame();
  app::NewUiPlatformFrame();
  ImGui::NewFrame();
  if (app::kGame.on_ui) app::kGame.on_ui(fps_);
  ImGui::Render();
  // Its font texture is the last descriptor of the heap bound for the frame.
  ImGui_ImplDX12_RenderDrawData(ImGui::GetDrawData(), list_.Get());
}

// Empties the target cache. Each view index goes back to the free list of its kind, depth or
// colour, so that it can be used again.
void D3D12Backend::DestroyTargets() {
  for (auto& [key, target] : targets_) {
    (target.depth ? free_dsv_ : free_rtv_).push_back(target.view);
    Release(std::move(target.resource));
    Release(std::move(target.feedback));
  }
  targets_.clear();
  Unbind();
}

void D3D12Backend::TrimTextures() {
  if (presents_ % kTrimEvery != 0 || textures_.size() <= kTrimAbove) return;
  for (auto it = textures_.begin(); it != textures_.end();) {
    // A texture stamped 400 goes at present 1020, the first multiple of 60 where 1021 − 400
    // exceeds 600. The + 1 also keeps a stamp one ahead of presents_ from wrapping to a huge age.
    if (presents_ + 1 - it->second.stamp > kTrimAge) {
      Release(std::move(it->second.resource));
      // erase returns the next entry, as the erased iterator is no longer valid.
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

// Ends a host frame: draws the front surface and the menu into the back buffer, submits, presents,
// then moves the counters on. Changes of cached textures and render scale come last, after the
// frame's work has been handed over.
void D3D12Backend::Present(const Surface& front) {
  // A capture starts at one Present and finishes at a later one. A request made meanwhile stays
  // set, because the exchange is not reached while capturing.
  if (Capturing()) {
    FinishCapture(front);
  } else if (g_capture.exchange(false)) {
    StartCapture();
  }
  ResizeIfNeeded();
  MakeRoom(nullptr);

  Target* picture = EnsureTarget(front, false);
  // Pixels the guest's processor wrote into the surface are uploaded before it is shown.
  if (picture && LatchCpuWrite(*picture)) UploadTarget(*picture, front);

  if (ramp_changed_) {
    ramp_changed_ = false;
    std::array<uint8_t, 1024> texels;
    // The result is kept, as later frames with the same ramp still need it to choose whether the
    // blit applies gamma.
    ramp_applied_ = GammaTexels(ramp_, texels);
    const UploadArea area = Upload(1536, 512);
    std::memcpy(area.cpu, texels.data(), texels.size());
    Transition(gamma_.Get(), gamma_state_, D3D12_RESOURCE_STATE_COPY_DEST);
    D3D12_TEXTURE_COPY_LOCATION from{};
    from.pResource = area.buffer;
    from.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
    from.PlacedFootprint.Offset = area.offset;
    // One row of 256 texels at 4 bytes is 1024 bytes, which meets the 256-byte rule for row pitch;
    // a copy's source offset must also be a multiple of 512.
    from.PlacedFootprint.Footprint = {DXGI_FORMAT_B8G8R8A8_UNORM, 256, 1, 1, 1024};
    D3D12_TEXTURE_COPY_LOCATION to{};
    to.pResource = gamma_.Get();
    to.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
    list_->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
  }
  // Runs every frame, since the blit binds the gamma texture even when it does not apply it.
  Transition(gamma_.Get(), gamma_state_, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);

  const bool can_present = !swap_broken_;
  // Index 0 only keeps the array access valid when the swap chain is broken; nothing is drawn
  // then.
  const uint32_t index = can_present ? swap_->GetCurrentBackBufferIndex() : 0;
  ID3D12Resource* back = back_buffers_[index].Get();
  if (can_present && back) {
    // Each frame hands the buffer back in the present state, so that is where it starts.
    D3D12_RESOURCE_STATES back_state = D3D12_RESOURCE_STATE_PRESENT;
    Transition(back, back_state, D3D12_RESOURCE_STATE_RENDER_TARGET);
    const D3D12_CPU_DESCRIPTOR_HANDLE view =
        Cpu(rtv_heap_.Get(), kBackBufferView + index, rtv_step_);
    const float black[4] = {0, 0, 0, 1};
    // Clears the whole buffer, which gives the bars around a letterboxed picture and the
    // background when there is no picture.
    list_->ClearRenderTargetView(view, black, 0, nullptr);
    list_->OMSetRenderTargets(1, &view, FALSE, nullptr);
    Unbind();
    if (picture) {
      const FloatRect r = Letterbox(window_width_, window_height_, app::Widescreen());
      const D3D12_VIEWPORT viewport{r.x, r.y, r.width, r.height, 0, 1};
      const D3D12_RECT scissor{0, 0, static_cast<LONG>(window_width_),
                               static_cast<LONG>(window_height_)};
      list_->RSSetViewports(1, &viewport);
      list_->RSSetScissorRects(1, &scissor);
      Transition(picture->resource.Get(), picture->state,
                 D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
      const float whole[4] = {0, 0, 1, 1};
      BlitWith(picture->resource.Get(), picture->format, whole,
               {ramp_applied_, false, 1, 1.0f, DXGI_FORMAT_B8G8R8A8_UNORM, false});
    }
    // Drawn outside the picture's branch, so the menu still shows without a game picture, and
    // before the capture, which therefore includes it.
    DrawMenu();
    if (present_capture_requested_.exchange(false)) RecordPresentCapture(back, back_state);
    Transition(back, back_state, D3D12_RESOURCE_STATE_PRESENT);
  }

  // The drawing commands must be submitted before the buffer is presented. This and the reports
  // also run without a usable back buffer, so the guest's pixel counts keep arriving.
  ExecuteAndSignal();
  RetireReports();

  if (can_present && back) {
    const PresentMode mode = ChoosePresent(app::Get().vsync, tearing_);
    const HRESULT hr = swap_->Present(mode.interval, mode.flags);
    // A failure is logged and the frame is still finished; the device-removed reason tells a lost
    // device from other errors.
    if (FAILED(hr)) {
      logx::Write(logx::kError, "d3d12: swap_->Present failed hr=0x%08X reason=0x%08X",
                  static_cast<unsigned>(hr),
                  static_cast<unsigned>(device_->GetDeviceRemovedReason()));
      DrainDebugMessages();
    }
  }
  // Counts frames even if nothing reached the window, because texture ages are measured against
  // it.
  ++presents_;
  presents_shared_.exchange(presents_);
  AdvanceFrame();
  TrimTextures();

  ++fps_frames_;
  const auto now = std::chrono::steady_clock::now();
  const double elapsed = std::chrono::duration<double>(now - fps_start_).count();
  // The rate is averaged over at least half a second: 30 frames in 0.5 s give 60.
  if (elapsed >= 0.5) {
    fps_ = fps_frames_ / elapsed;
    fps_start_ = now;
    fps_frames_ = 0;
  }

  const float wanted = app::RenderScale(guest_height_);
  if (ScaleChanged(scale_, wanted)) {
    // The open command list may still name the old targets, so it is submitted before they are
    // released. Doing this at the end keeps a single frame from mixing two scales.
    Submit();
    DestroyTargets();
    scale_ = wanted;
  }
}

}  // namespace d3d12
}  // namespace gpu
