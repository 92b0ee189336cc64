// Stand-ins for what the Windows tree cannot build here: Dear ImGui's core
// and its Win32 and Direct3D 12 back ends (Debian ships them only as headers
// and a Linux library), the settings menu drawn with it, and the shell's
// window handle, folder and user-interface lock, and the pad layer. Linked only into the
// checking programs, never the product.
#include <d3d12.h>
#include <windows.h>

#include <backends/imgui_impl_dx12.h>
#include <backends/imgui_impl_win32.h>
#include <imgui.h>

#include <filesystem>
#include <mutex>

#include "runtime/app/game_info/game_info.h"
#include "runtime/app/menu/menu.h"
#include "runtime/app/native_window.h"
#include "runtime/app/shell.h"
#include "runtime/input/pad.h"

namespace app {

HWND NativeWindow() {
  return nullptr;
}

std::recursive_mutex& UiLock() {
  static std::recursive_mutex s_lock;
  return s_lock;
}

std::filesystem::path ExeDir() {
  return std::filesystem::current_path();
}

}  // namespace app

namespace input {

// No host pads: the per-title hooks still see every poll and rumble.
void Init() {}
Pad Poll(int slot) {
  Pad pad;
  if (app::kGame.on_pad) app::kGame.on_pad(slot, pad);
  return pad;
}
void Rumble(int slot, uint16_t left, uint16_t right) {
  if (app::kGame.on_rumble) app::kGame.on_rumble(slot, left, right);
}

}  // namespace input

namespace cfgmenu {

void Toggle() {}
bool Open() {
  return false;
}
bool Blocked() {
  return false;
}
void Draw(double) {}

}  // namespace cfgmenu

bool ImGui_ImplDX12_Init(ID3D12Device*, int, DXGI_FORMAT, ID3D12DescriptorHeap*,
                         D3D12_CPU_DESCRIPTOR_HANDLE, D3D12_GPU_DESCRIPTOR_HANDLE) {
  return true;
}
void ImGui_ImplDX12_NewFrame() {}
void ImGui_ImplDX12_RenderDrawData(ImDrawData*, ID3D12GraphicsCommandList*) {}
void ImGui_ImplWin32_NewFrame() {}

namespace ImGui {

void NewFrame() {}
void Render() {}
ImDrawData* GetDrawData() {
  return nullptr;
}

}  // namespace ImGui
