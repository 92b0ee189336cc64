// Services of the Direct3D 12 renderer for full-screen work on its targets:
// the device and the open command list, state tracking, deferred release,
// blits, caller-supplied passes and captures. The renderer uses them itself.
#pragma once

#include <d3d12.h>
#include <dxgi1_4.h>
#include <wrl/client.h>

#include <cstdint>

namespace gpu {

struct Target;

class Context {
 public:
  virtual ID3D12Device* Device() = 0;
  virtual ID3D12GraphicsCommandList* List() = 0;
  // Records one barrier of every subresource when `state` differs from `wanted`.
  virtual void Transition(ID3D12Resource* resource, D3D12_RESOURCE_STATES& state,
                          D3D12_RESOURCE_STATES wanted) = 0;
  // Released once the GPU has finished the current frame.
  virtual void Release(Microsoft::WRL::ComPtr<ID3D12Resource> resource) = 0;
  virtual D3D12_CPU_DESCRIPTOR_HANDLE View(const Target& target) = 0;
  // Forgets which targets are bound, so the next draw binds its own again.
  virtual void Unbind() = 0;
  // A copy of the target that shaders may sample while it is being drawn.
  virtual ID3D12Resource* Feedback(Target& target) = 0;
  virtual void Blit(ID3D12Resource* source, DXGI_FORMAT view_format, const float* rect, bool gamma,
                    bool keep_alpha, uint32_t samples, float brightness,
                    DXGI_FORMAT target_format) = 0;
  virtual void Pass(const char* hlsl, const char* pixel_entry, DXGI_FORMAT format,
                    D3D12_CPU_DESCRIPTOR_HANDLE target, uint32_t width, uint32_t height,
                    ID3D12Resource* const inputs[3], const DXGI_FORMAT formats[3],
                    const float* constants, float blend) = 0;
  virtual void Capture(Target& target, const char* name, float brightness) = 0;
  virtual float Scale() = 0;
  virtual void GuestSize(uint32_t& width, uint32_t& height) = 0;
  virtual uint64_t Presents() = 0;

 protected:
  ~Context() = default;
};

}  // namespace gpu
