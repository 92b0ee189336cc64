#include <SDL.h>

#include <atomic>

#include "runtime/app/display/display.h"
#include "runtime/app/log.h"
#include "runtime/app/settings/settings.h"
#include "runtime/app/shell.h"
#include "runtime/app/window/window.h"
#include "runtime/kernel/boot/boot.h"

namespace app {

namespace {

constexpr int kFullScreen = 0, kWindowed = 2;

bool g_mode_changed = false;                // main thread only
uint32_t g_refused_w = 0, g_refused_h = 0;  // the size last said to have no mode; main thread
std::atomic<bool> g_apply_posted{false};    // set by any thread, cleared by the main one

int DisplayOf(SDL_Window* window) {
  const int index = SDL_GetWindowDisplayIndex(window);
  return index < 0 ? 0 : index;
}

Rect Bounds(int display, bool usable) {
  SDL_Rect r{0, 0, 0, 0};
  if ((usable ? SDL_GetDisplayUsableBounds(display, &r) : SDL_GetDisplayBounds(display, &r)) != 0)
    SDL_GetDisplayBounds(display, &r);
  return {r.x, r.y, r.w, r.h};
}

void LeaveFullScreen(SDL_Window* window) {
  if (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(window, 0);
  g_mode_changed = false;
}

// Full screen only with a mode of exactly the asked size: a nearby mode the
// system would pick instead counts as a refusal.
bool ChangeMode(SDL_Window* window, int display, uint32_t width, uint32_t height) {
  const int count = SDL_GetNumDisplayModes(display);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode;
    if (SDL_GetDisplayMode(display, i, &mode) != 0) continue;
    if (static_cast<uint32_t>(mode.w) != width || static_cast<uint32_t>(mode.h) != height) continue;
    if (SDL_SetWindowDisplayMode(window, &mode) != 0) return false;
    return SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) == 0;
  }
  return false;
}

void Borderless(SDL_Window* window, int display) {
  SDL_SetWindowResizable(window, SDL_FALSE);
  SDL_SetWindowBordered(window, SDL_FALSE);
  const Rect r = Bounds(display, false);
  SDL_SetWindowSize(window, r.w, r.h);
  SDL_SetWindowPosition(window, r.x, r.y);
}

void Windowed(SDL_Window* window, int display) {
  SDL_SetWindowBordered(window, SDL_TRUE);
  SDL_SetWindowResizable(window, SDL_TRUE);
  Borders frame;
  if (SDL_GetWindowBordersSize(window, &frame.top, &frame.left, &frame.bottom, &frame.right) != 0)
    frame = {};
  const auto [w, h] = Output();
  const Rect outer = WindowedPlacement(w, h, Bounds(display, true), frame);
  SDL_SetWindowSize(window, outer.w - frame.left - frame.right, outer.h - frame.top - frame.bottom);
  SDL_SetWindowPosition(window, outer.x + frame.left, outer.y + frame.top);
}

}  // namespace

void ApplyNow() {
  SDL_Window* window = Window();
  if (!window) return;
  const Settings& s = Get();
  const int display = DisplayOf(window);
  if (g_mode_changed) LeaveFullScreen(window);
  SDL_DisplayMode desktop{};
  SDL_GetDesktopDisplayMode(display, &desktop);
  if (s.display_mode == kFullScreen) {
    if (NeedsModeChange(s.width, s.height, desktop.w, desktop.h)) {
      g_mode_changed = ChangeMode(window, display, s.width, s.height);
      if (!g_mode_changed) {
        LeaveFullScreen(window);
        // The player asked for this size and sees another: said once per
        // size, not on every return to the window.
        if (s.width != g_refused_w || s.height != g_refused_h) {
          logx::Write(logx::kInfo,
                      "display: full screen at %ux%u is not a mode of this display; a borderless "
                      "window at the desktop's %dx%d instead",
                      s.width, s.height, desktop.w, desktop.h);
          g_refused_w = s.width;
          g_refused_h = s.height;
        }
      }
    } else {
      LeaveFullScreen(window);
    }
    if (!g_mode_changed) Borderless(window, display);
  } else {
    LeaveFullScreen(window);
    if (s.display_mode == kWindowed) {
      Windowed(window, display);
    } else {
      Borderless(window, display);
    }
  }
}

void ApplyDisplay() {
  if (!Window() || g_apply_posted.exchange(true)) return;
  SDL_Event event{};
  event.type = ApplyDisplayEvent();
  if (SDL_PushEvent(&event) != 1) g_apply_posted = false;
}

void AnswerApplyRequest() {
  SDL_Window* window = Window();
  if (window && (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED)) SDL_RestoreWindow(window);
  ApplyNow();
  g_apply_posted = false;
}

void OnActivate(bool active) {
  SDL_Window* window = Window();
  if (!window) return;
  const Settings& s = Get();
  if (active) {
    // Coming back re-applies the full-screen mode dropped on leaving.
    if (s.display_mode == kFullScreen && s.width != 0 && s.height != 0 && !g_mode_changed &&
        WindowVisible() && !g_apply_posted) {
      ApplyDisplay();
    }
    return;
  }
  // During a relaunch the mode stays, so the successor takes over a screen
  // that already has it.
  if (g_mode_changed && !kernel::g_relaunching) {
    LeaveFullScreen(window);
    SDL_MinimizeWindow(window);
  }
}

void RestoreDisplay() {
  if (g_mode_changed && Window()) LeaveFullScreen(Window());
}

bool ModeChanged() {
  return g_mode_changed;
}

}  // namespace app
