/*
 * Translates SDL keycodes into the Windows virtual-key numbers that OnKey passes to the title's
 * message hook, taking letters, digits and F1 to F12 by offset and the other keys from a switch.
 */
#include "runtime/app/game_info/messages.h"
#include "runtime/app/window/window.h"

namespace app {

uint32_t VirtualKey(SDL_Keycode key) {
  namespace vk = msg::vk;
  // SDL's letter keycodes are lowercase ASCII while virtual keys use the capitals: SDLK_c lies 2
  // past SDLK_a, so it gives 'A' + 2, which is 'C'.
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + static_cast<uint32_t>(key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + static_cast<uint32_t>(key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return vk::kF1 + static_cast<uint32_t>(key - SDLK_F1);
  switch (key) {
    case SDLK_BACKSPACE:
      return vk::kBack;
    case SDLK_TAB:
      return 0x09;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return vk::kReturn;
    // As a key-down reports them: either Shift is Shift, either Ctrl is Ctrl.
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return vk::kShift;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return vk::kControl;
    case SDLK_LALT:
    case SDLK_RALT:
      return 0x12;
    case SDLK_PAUSE:
      return 0x13;
    case SDLK_ESCAPE:
      return vk::kEscape;
    case SDLK_SPACE:
      return vk::kSpace;
    case SDLK_PAGEUP:
      return 0x21;
    case SDLK_PAGEDOWN:
      return 0x22;
    case SDLK_END:
      return 0x23;
    case SDLK_HOME:
      return 0x24;
    case SDLK_LEFT:
      return vk::kLeft;
    case SDLK_UP:
      return vk::kUp;
    case SDLK_RIGHT:
      return vk::kRight;
    case SDLK_DOWN:
      return vk::kDown;
    case SDLK_INSERT:
      return 0x2D;
    case SDLK_DELETE:
      return 0x2E;
    default:
      // Zero stands for a key without a translation; OnKey returns on it before calling the hook.
      return 0;
  }
}

}  // namespace app
