// The game window's handle for the Direct3D 12 renderer's swap chain, from
// the SDL window the shell made.
#include <SDL.h>
#include <SDL_syswm.h>

#include "runtime/app/native_window.h"
#include "runtime/app/shell.h"

namespace app {

HWND NativeWindow() {
  SDL_Window* window = Window();
  if (!window) return nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WINDOWS) return nullptr;
  return info.info.win.window;
}

}  // namespace app
