// The renderer's start checks, run by Init before the game is shown with
// it: what the device reports, the draws' shaders, and a test picture read
// back. A renderer that fails one gives way to the other renderer instead
// of leaving the window black.
#include <cstring>

#include "runtime/app/log.h"
#include "runtime/gpu/d3d12/logic/start_checks.h"
#include "runtime/gpu/d3d12/renderer.h"
#include "runtime/gpu/shaders/generate.h"
#include "runtime/gpu/shaders/keys.h"

namespace gpu {
namespace d3d12 {
namespace {

// The test picture: a small texture of one colour, drawn over a target a
// little larger so that the blit's filtering is crossed.
constexpr uint32_t kTestTexture = 2;
constexpr uint32_t kTestTarget = 8;

}  // namespace

bool D3D12Backend::ReportsWhatItUses() {
  DeviceReport report;
  const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_11_1,
                                      D3D_FEATURE_LEVEL_12_0, D3D_FEATURE_LEVEL_12_1};
  D3D12_FEATURE_DATA_FEATURE_LEVELS level{4, levels, D3D_FEATURE_LEVEL_11_0};
  // The device was made at 11_0: that much it has, whatever it answers.
  report.feature_level =
      SUCCEEDED(device_->CheckFeatureSupport(D3D12_FEATURE_FEATURE_LEVELS, &level, sizeof level))
          ? level.MaxSupportedFeatureLevel
          : D3D_FEATURE_LEVEL_11_0;
  D3D12_FEATURE_DATA_D3D12_OPTIONS options{};
  if (SUCCEEDED(
          device_->CheckFeatureSupport(D3D12_FEATURE_D3D12_OPTIONS, &options, sizeof options))) {
    report.binding_tier = options.ResourceBindingTier;
  }
  // A runtime that does not know the model asked for answers no; the next
  // lower one is asked then.
  for (D3D_SHADER_MODEL asked : {D3D_SHADER_MODEL_6_0, D3D_SHADER_MODEL_5_1}) {
    D3D12_FEATURE_DATA_SHADER_MODEL model{asked};
    if (SUCCEEDED(device_->CheckFeatureSupport(D3D12_FEATURE_SHADER_MODEL, &model, sizeof model))) {
      report.shader_model = model.HighestShaderModel;
      break;
    }
  }
  const auto supports = [this](DXGI_FORMAT format, UINT wanted) {
    D3D12_FEATURE_DATA_FORMAT_SUPPORT support{format, D3D12_FORMAT_SUPPORT1_NONE,
                                              D3D12_FORMAT_SUPPORT2_NONE};
    return SUCCEEDED(device_->CheckFeatureSupport(D3D12_FEATURE_FORMAT_SUPPORT, &support,
                                                  sizeof support)) &&
           (support.Support1 & wanted) == wanted;
  };
  report.target_format =
      supports(DXGI_FORMAT_B8G8R8A8_UNORM,
               D3D12_FORMAT_SUPPORT1_RENDER_TARGET | D3D12_FORMAT_SUPPORT1_SHADER_SAMPLE);
  report.depth_format =
      supports(DXGI_FORMAT_D24_UNORM_S8_UINT, D3D12_FORMAT_SUPPORT1_DEPTH_STENCIL);
  logx::Write(logx::kInfo, "%s", ReportLine(report).c_str());
  const std::string missing = MissingFromReport(report);
  if (missing.empty()) return true;
  logx::Write(logx::kError, "d3d12: %s", missing.c_str());
  return false;
}

bool D3D12Backend::CompilesTheDrawShaders() {
  // A default state: the fixed function's transform of positions and the
  // fixed texture stages with no texture bound.
  static const State s_state{};
  const TexInfo no_textures[4] = {};
  const size_t refused = compile_failures_.Count();
  uint64_t vs_key = 0, ps_key = 0;
  const bool vs =
      Compile(FixedVertexHlsl(1, false, 0, MakeFixedKey(s_state)), "main", "vs_5_0", vs_key);
  const bool ps = Compile(PixelHlsl(MakePixelKey(s_state, no_textures)), "main", "ps_5_0", ps_key);
  if (vs && ps) return true;
  logx::Write(logx::kError, "d3d12: %s",
              RefusedShadersCause("the renderer's shaders", compile_failures_.Count() > refused
                                                                ? compile_failures_.Last()
                                                                : std::string())
                  .c_str());
  return false;
}

bool D3D12Backend::DrawsATestPicture() {
  // The texture, in the copy-destination state, filled from the upload buffer.
  D3D12_RESOURCE_DESC desc{};
  desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
  desc.Width = kTestTexture;
  desc.Height = kTestTexture;
  desc.DepthOrArraySize = 1;
  desc.MipLevels = 1;
  desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  desc.SampleDesc.Count = 1;
  ComPtr<ID3D12Resource> texture = MakeTexture(desc, D3D12_RESOURCE_STATE_COPY_DEST, nullptr);
  desc.Width = desc.Height = kTestTarget;
  desc.Flags = D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
  D3D12_CLEAR_VALUE clear{};
  clear.Format = desc.Format;
  ComPtr<ID3D12Resource> target = MakeTexture(desc, D3D12_RESOURCE_STATE_RENDER_TARGET, &clear);
  if (!texture || !target || free_rtv_.empty()) {
    logx::Write(logx::kError, "d3d12: the device cannot make a test picture");
    return false;
  }
  D3D12_PLACED_SUBRESOURCE_FOOTPRINT footprint{};
  const D3D12_RESOURCE_DESC texture_desc = texture->GetDesc();
  UINT64 bytes = 0;
  device_->GetCopyableFootprints(&texture_desc, 0, 1, 0, &footprint, nullptr, nullptr, &bytes);
  const UploadArea area = Upload(bytes, D3D12_TEXTURE_DATA_PLACEMENT_ALIGNMENT);
  for (uint32_t y = 0; y < kTestTexture; ++y) {
    for (uint32_t x = 0; x < kTestTexture; ++x)
      std::memcpy(area.cpu + y * footprint.Footprint.RowPitch + x * 4, kTestColour, 4);
  }
  footprint.Offset = area.offset;
  D3D12_TEXTURE_COPY_LOCATION to{}, from{};
  to.pResource = texture.Get();
  to.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
  from.pResource = area.buffer;
  from.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
  from.PlacedFootprint = footprint;
  list_->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
  D3D12_RESOURCE_STATES texture_state = D3D12_RESOURCE_STATE_COPY_DEST;
  Transition(texture.Get(), texture_state, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
  Transition(gamma_.Get(), gamma_state_, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);

  // Drawn as every picture is presented: the blit, its two descriptor
  // tables and its samplers.
  const uint32_t view = free_rtv_.back();
  const D3D12_CPU_DESCRIPTOR_HANDLE rtv = Cpu(rtv_heap_.Get(), view, rtv_step_);
  device_->CreateRenderTargetView(target.Get(), nullptr, rtv);
  const float black[4] = {0, 0, 0, 0};
  list_->ClearRenderTargetView(rtv, black, 0, nullptr);
  list_->OMSetRenderTargets(1, &rtv, FALSE, nullptr);
  Unbind();
  FullTarget(kTestTarget, kTestTarget);
  const float whole[4] = {0, 0, 1, 1};
  BlitWith(texture.Get(), DXGI_FORMAT_B8G8R8A8_UNORM, whole, BlitOptions{});
  D3D12_RESOURCE_STATES target_state = D3D12_RESOURCE_STATE_RENDER_TARGET;
  Transition(target.Get(), target_state, D3D12_RESOURCE_STATE_COPY_SOURCE);
  std::vector<uint8_t> rows;
  const bool read = ReadBack(target.Get(), kTestTarget, kTestTarget, rows);  // waits for the GPU
  Unbind();
  if (!read) rows.clear();
  const std::string cause = TestPictureCause(rows, kTestTarget, kTestTarget);
  if (cause.empty()) return true;
  LogRemoval();
  logx::Write(logx::kError, "d3d12: %s", cause.c_str());
  return false;
}

}  // namespace d3d12
}  // namespace gpu
