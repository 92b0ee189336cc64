// Bringing a depth buffer the GPU drew into back to guest memory, in the
// guest's own layout: the game reads depth values through a lock (a light
// hidden behind the scene stays unseen). A compute pass makes the guest's
// words at the guest's size from the depth and stencil planes, so only the
// guest's bytes come back, and they go into guest memory with plain copies.
#include <atomic>

#include "runtime/app/log.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/guest_range.h"
#include "runtime/gpu/d3d12/logic/hlsl_texts.h"
#include "runtime/gpu/d3d12/logic/targets.h"
#include "runtime/gpu/d3d12/renderer.h"

namespace gpu {
namespace d3d12 {

Target* D3D12Backend::DepthTargetAt(uint32_t address) {
  const auto it = targets_.find(
      TargetKey(address, true, guest_width_, guest_height_, guest_width_, guest_height_));
  if (it != targets_.end()) return &it->second;
  for (auto& [key, t] : targets_) {
    if (t.depth && t.data == address && t.drawn) return &t;
  }
  return nullptr;
}

bool D3D12Backend::EnsureDepthWords() {
  if (depth_words_pipeline_) return true;
  if (depth_words_refused_) return false;
  depth_words_refused_ = true;  // until the pass is made
  // The constants, then one table: the depth and stencil planes (t0, t1)
  // and the words (u0), a typed buffer, since the test stack's compiler
  // cannot store into structured ones.
  D3D12_ROOT_PARAMETER params[2] = {};
  params[0].ParameterType = D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS;
  params[0].Constants = {0, 0, kDepthWordsConstantCount};
  params[0].ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;
  const D3D12_DESCRIPTOR_RANGE views[2] = {{D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 2, 0, 0, 0},
                                           {D3D12_DESCRIPTOR_RANGE_TYPE_UAV, 1, 0, 0, 2}};
  params[1].ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
  params[1].DescriptorTable = {2, views};
  params[1].ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;
  const D3D12_ROOT_SIGNATURE_DESC root{2, params, 0, nullptr, D3D12_ROOT_SIGNATURE_FLAG_NONE};
  ComPtr<ID3DBlob> blob, error;
  if (FAILED(D3D12SerializeRootSignature(&root, D3D_ROOT_SIGNATURE_VERSION_1, &blob, &error)) ||
      FAILED(device_->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(),
                                          IID_PPV_ARGS(&depth_words_root_)))) {
    logx::Write(logx::kError, "d3d12: the depth words' root signature cannot be made");
    return false;
  }
  uint64_t key = 0;
  ID3DBlob* cs = Compile(kDepthWordsHlsl, "cs", "cs_5_0", key);
  if (!cs) return false;  // the compiler's refusal is logged
  D3D12_COMPUTE_PIPELINE_STATE_DESC d{};
  d.pRootSignature = depth_words_root_.Get();
  d.CS = {cs->GetBufferPointer(), cs->GetBufferSize()};
  if (FAILED(device_->CreateComputePipelineState(&d, IID_PPV_ARGS(&depth_words_pipeline_)))) {
    logx::Write(logx::kError, "d3d12: the depth words' pipeline cannot be made");
    return false;
  }
  depth_words_refused_ = false;
  return true;
}

bool D3D12Backend::EnsureDepthWordBuffers(uint64_t bytes) {
  if (bytes <= depth_words_bytes_) return true;
  Release(std::move(depth_words_));
  Release(std::move(depth_words_host_));
  depth_words_bytes_ = 0;
  // Buffers start in the common state whatever is asked.
  depth_words_ = MakeBuffer(D3D12_HEAP_TYPE_DEFAULT, bytes, D3D12_RESOURCE_STATE_COMMON,
                            D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS);
  if (!depth_words_) return false;
  depth_words_state_ = D3D12_RESOURCE_STATE_COMMON;
  depth_words_host_ = MakeBuffer(D3D12_HEAP_TYPE_READBACK, bytes, D3D12_RESOURCE_STATE_COPY_DEST);
  if (!depth_words_host_) return false;
  depth_words_bytes_ = bytes;
  return true;
}

bool D3D12Backend::ReadBackDepth(Target& t) {
  const DepthRows& rows = t.depth_rows;
  if (!rows.usable()) {
    static std::atomic<uint32_t> s_logged{0};
    if (logx::FirstFew(s_logged, 1))
      logx::Write(logx::kInfo, "d3d12: depth buffer %08X is not read back (its format or pitch)",
                  t.data);
    return false;
  }
  if (!guest::CheckRange(t.data, rows.span(), "depth read-back")) return false;
  if (!EnsureDepthWords() || !EnsureDepthWordBuffers(rows.word_bytes())) return false;

  Transition(t.resource.Get(), t.state, D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE);
  const uint32_t slot = AllocSrvSlots(3);
  D3D12_SHADER_RESOURCE_VIEW_DESC view{};
  view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
  view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
  view.Texture2D.MipLevels = 1;
  view.Format = DXGI_FORMAT_R24_UNORM_X8_TYPELESS;
  device_->CreateShaderResourceView(t.resource.Get(), &view, Cpu(srv_heap_.Get(), slot, srv_step_));
  view.Format = DXGI_FORMAT_X24_TYPELESS_G8_UINT;
  view.Texture2D.PlaneSlice = 1;
  device_->CreateShaderResourceView(t.resource.Get(), &view,
                                    Cpu(srv_heap_.Get(), slot + 1, srv_step_));
  D3D12_UNORDERED_ACCESS_VIEW_DESC words{};
  words.Format = DXGI_FORMAT_R32_UINT;
  words.ViewDimension = D3D12_UAV_DIMENSION_BUFFER;
  words.Buffer.NumElements = static_cast<UINT>(rows.word_bytes() / 4);
  device_->CreateUnorderedAccessView(depth_words_.Get(), nullptr, &words,
                                     Cpu(srv_heap_.Get(), slot + 2, srv_step_));
  Transition(depth_words_.Get(), depth_words_state_, D3D12_RESOURCE_STATE_UNORDERED_ACCESS);

  const DepthWordsConstants constants{t.width,         t.height,           t.scaled_width,
                                      t.scaled_height, rows.words_per_row, rows.pixel_bytes == 2};
  list_->SetComputeRootSignature(depth_words_root_.Get());
  list_->SetPipelineState(depth_words_pipeline_.Get());
  list_->SetComputeRoot32BitConstants(0, kDepthWordsConstantCount, &constants, 0);
  list_->SetComputeRootDescriptorTable(1, Gpu(srv_heap_.Get(), slot, srv_step_));
  list_->Dispatch((rows.words_per_row + kDepthWordsGroup - 1) / kDepthWordsGroup,
                  (rows.height + kDepthWordsGroup - 1) / kDepthWordsGroup, 1);
  Transition(depth_words_.Get(), depth_words_state_, D3D12_RESOURCE_STATE_COPY_SOURCE);
  list_->CopyBufferRegion(depth_words_host_.Get(), 0, depth_words_.Get(), 0, rows.word_bytes());
  // Everything recorded so far runs now, the words last.
  Submit();

  const D3D12_RANGE read{0, static_cast<SIZE_T>(rows.word_bytes())};
  void* cpu = nullptr;
  if (FAILED(depth_words_host_->Map(0, &read, &cpu))) return false;
  CopyDepthRows(rows, static_cast<const uint8_t*>(cpu), guest::Host(t.data));
  const D3D12_RANGE none{0, 0};
  depth_words_host_->Unmap(0, &none);
  t.drawn = false;  // guest memory holds it until the GPU draws into it again
  return true;
}

}  // namespace d3d12
}  // namespace gpu
