#include "runtime/platform/desktop.h"

#include <SDL.h>

#include <cstdlib>

namespace platform {

namespace {

bool Set(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

}  // namespace

const char* VideoDriverAsked() {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  return Set("SDL_VIDEODRIVER") ? asked : nullptr;
}

std::optional<std::pair<uint32_t, uint32_t>> DesktopSize(int display) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return std::nullopt;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(display, &mode) != 0 || mode.w <= 0 || mode.h <= 0) {
    if (display == 0 || SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.w <= 0 || mode.h <= 0) {
      return std::nullopt;
    }
  }
  return std::pair<uint32_t, uint32_t>(static_cast<uint32_t>(mode.w),
                                       static_cast<uint32_t>(mode.h));
}

std::string NoDisplay() {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return "";
  // The video layer looks for a desktop only (X11, Wayland): without one it
  // does not start, rather than drawing where nobody sees it.
  if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY"))
    return "no desktop display is set (DISPLAY and WAYLAND_DISPLAY are empty)";
  return std::string("the desktop's display could not be opened (") + SDL_GetError() + ")";
}

}  // namespace platform
