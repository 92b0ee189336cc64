// Creates the Direct3D 12 renderer on a window of its own and calls each
// renderer operation, so the cross linker proves the renderer complete;
// status 0 when the renderer starts.
// Ahead of the Windows headers, whose macros share its constants' names.
#include "runtime/kernel/memory.h"
// clang-format off
#include <windows.h>
// clang-format on

#include <backends/imgui_impl_win32.h>
#include <imgui.h>

#include <cstdio>
#include <memory>

#include "runtime/app/native_window.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/gpu/d3d12/create_d3d12.h"

int main() {
  // The user interface on the window, as the program's shell sets it up.
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  ImGui_ImplWin32_Init(app::NativeWindow());
  // Guest memory with one block for the resource header, its data and the
  // report.
  if (!mem::Init()) return 1;
  kernel::g_base = mem::Base();
  const uint32_t block = mem::AllocContiguous(0x10000, 0, 0x3FFFFFF, 0x1000);
  if (block == 0) return 1;
  std::unique_ptr<gpu::Backend> renderer = gpu::CreateD3D12Backend();
  if (!renderer->Init(640, 480)) return 1;
  static gpu::State state;
  const gpu::Surface surface{block, mem::PhysicalFromVirtual(block + 0x1000), 0, 0};
  const uint8_t ramp[768] = {};
  const uint16_t indices[3] = {0, 1, 2};
  const int32_t rect[4] = {0, 0, 16, 16};
  renderer->SetGamma(ramp);
  renderer->Clear(state, 1, rect, 0xF3, 0xFF000000u, 1.0f, 0);
  renderer->ClearReport();
  renderer->Draw(state, 5, 0, 3, nullptr);
  renderer->Draw(state, 5, 0, 3, indices);
  renderer->GetReport(block + 0x8000);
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
