#include "runtime/platform/desktop.h"

#include <SDL.h>

namespace platform {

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

}  // namespace platform
