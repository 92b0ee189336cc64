// Stand-ins for what only the whole program has: the settings menu, the
// shell's window handle, folder and user-interface lock, and the pad layer.
// Linked only into the checking programs, never the product.
#include <windows.h>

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
