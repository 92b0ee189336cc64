// The user-interface frame's platform part for the programs that drive the
// Direct3D 12 renderer without the program's window: the library's own
// Win32 frame, less the clicks and taps the window records.
// clang-format off
#include <windows.h>
// clang-format on

#include <backends/imgui_impl_win32.h>

#include "runtime/app/window/ui_input.h"

void app::NewUiPlatformFrame() {
  ImGui_ImplWin32_NewFrame();
}
