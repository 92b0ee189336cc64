#include <atomic>

#include "runtime/app/menu/menu.h"

namespace cfgmenu {

namespace {
// Toggled on the window thread, read by the threads that poll pads.
std::atomic<bool> s_open{false};
// Until a game window reports otherwise, it counts as in the foreground.
std::atomic<bool> s_foreground{true};
}  // namespace

void Toggle() {
  s_open = !s_open;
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
