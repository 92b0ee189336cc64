#include <atomic>

#include "runtime/app/menu/menu.h"

namespace cfgmenu {

namespace {
// Toggled on the window thread, read by the threads that poll pads.
std::atomic<bool> s_open{false};
// Until a game window reports otherwise, it counts as in the foreground.
std::atomic<bool> s_foreground{true};
// Set at each opening: the desktop size is read again on the next frame.
std::atomic<bool> s_capture_desk{false};
}  // namespace

void Toggle() {
  const bool was_open = s_open;
  s_open = !was_open;
  if (!was_open) s_capture_desk = true;
}

bool TakeDeskCapture() {
  return s_capture_desk.exchange(false);
}
bool Open() {
  return s_open;
}
void Close() {
  s_open = false;
}
bool Blocked() {
  return s_open || !s_foreground;
}
void SetForeground(bool foreground) {
  s_foreground = foreground;
}

}  // namespace cfgmenu
