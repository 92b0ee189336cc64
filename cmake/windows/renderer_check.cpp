// Never run: creates the Direct3D 12 renderer and calls each renderer
// operation, so the cross linker proves the renderer complete.
#include <cstdio>
#include <memory>

#include "runtime/gpu/d3d12/create_d3d12.h"

int main() {
  std::unique_ptr<gpu::Backend> renderer = gpu::CreateD3D12Backend();
  if (!renderer->Init(640, 480)) return 1;
  static gpu::State state;
  const gpu::Surface surface{0x1000, 0x2000, 0, 0};
  const uint8_t ramp[768] = {};
  const uint16_t indices[3] = {0, 1, 2};
  const int32_t rect[4] = {0, 0, 16, 16};
  renderer->SetGamma(ramp);
  renderer->Clear(state, 1, rect, 0xF3, 0xFF000000u, 1.0f, 0);
  renderer->ClearReport();
  renderer->Draw(state, 5, 0, 3, nullptr);
  renderer->Draw(state, 5, 0, 3, indices);
  renderer->GetReport(0x3000);
  renderer->Copy(surface, surface, 0, 0, 0);
  renderer->Sync(surface.data, 0);
  renderer->RecordLate(surface.data);
  renderer->SyncLate(surface.data);
  const bool delivered = renderer->DeliverLate(surface.data);
  renderer->Present(surface);
  renderer->Flush();
  const uint32_t fence = renderer->Fence();
  renderer->WaitFence(fence);
  const bool pending = renderer->FencePending(fence) || renderer->Busy(surface.resource);
  renderer->WaitResource(surface.resource);
  std::printf("%d %d\n", delivered ? 1 : 0, pending ? 1 : 0);
  return 0;
}
