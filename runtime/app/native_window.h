// The game window as Windows knows it, for the Direct3D 12 renderer's swap
// chain and the user-interface library's Win32 layer (Windows build only).
#pragma once

#include <windows.h>

namespace app {

// The game window's handle; null before it exists.
HWND NativeWindow();

}  // namespace app
