// What the game window's thread shares with the others on every system: its
// identity, the user-interface lock and the requests queued to it as SDL
// events.
#include <SDL.h>

#include <mutex>
#include <thread>

#include "runtime/app/shell.h"
#include "runtime/app/window/window.h"

namespace app {

namespace {

std::thread::id g_main_thread;

uint32_t FirstOwnEvent() {
  static const uint32_t s_first = SDL_RegisterEvents(2);
  return s_first;
}

}  // namespace

void BecomeMainThread() {
  g_main_thread = std::this_thread::get_id();
  FirstOwnEvent();
}

bool OnMainThread() {
  return std::this_thread::get_id() == g_main_thread;
}

uint32_t ApplyDisplayEvent() {
  return FirstOwnEvent();
}
uint32_t OpenWindowEvent() {
  return FirstOwnEvent() + 1;
}

std::recursive_mutex& UiLock() {
  static std::recursive_mutex s_m;
  return s_m;
}

}  // namespace app
