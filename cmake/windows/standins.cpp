// Stand-ins for what only the whole program has: the settings menu, the
// shell's window handle, folder, user-interface lock and messages, and the
// pad layer.
// Linked only into the checking programs, never the product.
#include <windows.h>

#include <filesystem>
#include <mutex>
#include <string>

#include "runtime/app/game_info/game_info.h"
#include "runtime/app/log.h"
#include "runtime/app/log_place.h"
#include "runtime/app/message_box.h"
#include "runtime/app/menu/menu.h"
#include "runtime/app/native_window.h"
#include "runtime/app/shell.h"
#include "runtime/input/pad.h"

namespace app {

// A plain popup window of the renderer's first size, made on first use, for
// the swap chain.
HWND NativeWindow() {
  static const HWND s_window = [] {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"TarnwickCheck";
    RegisterClassW(&window_class);
    return CreateWindowExW(0, window_class.lpszClassName, L"Tarnwick check", WS_POPUP | WS_VISIBLE,
                           0, 0, 640, 480, nullptr, nullptr, window_class.hInstance, nullptr);
  }();
  return s_window;
}

std::recursive_mutex& UiLock() {
  static std::recursive_mutex s_lock;
  return s_lock;
}

std::filesystem::path ExeDir() {
  return std::filesystem::current_path();
}

// A checking program shows no message box: the text goes to the log.
void ShowError(const char* text) {
  logx::Write(logx::kError, "%s", text);
}
std::string WhereTheLogIs() {
  return "The log is the checking program's.";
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
