#include "runtime/platform/message_box.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

bool DesktopDriver(const char* name) {
  return name && (std::strcmp(name, "x11") == 0 || std::strcmp(name, "wayland") == 0);
}

}  // namespace

bool CanShowDialogs() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return DesktopDriver(SDL_GetCurrentVideoDriver());
  // Before the video layer starts: the driver asked for, or the display the
  // environment names.
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked && *asked) return DesktopDriver(asked);
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

bool ShowErrorDialog(const char* caption, const char* text) {
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr) == 0;
}

std::optional<bool> AskDialog(const char* caption, const char* text) {
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
      {0, 1, "Yes"},
  };
  const SDL_MessageBoxData data = {
      SDL_MESSAGEBOX_WARNING, nullptr, caption, text, 2, buttons, nullptr};
  int pressed = 0;
  if (SDL_ShowMessageBox(&data, &pressed) != 0) return std::nullopt;
  return pressed == 1;
}

}  // namespace platform
