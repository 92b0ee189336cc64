// The game window's procedure and the main thread's message loop on Windows.
#pragma once

#include <windows.h>

namespace app {

// The program's own window messages.
constexpr UINT kApplyDisplayMessage = WM_APP + 1;
// wParam non-zero: apply the display settings before showing the window.
constexpr UINT kOpenGameWindowMessage = WM_APP + 2;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace app
