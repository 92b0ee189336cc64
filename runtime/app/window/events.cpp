#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include "runtime/app/crash/crash.h"
#include "runtime/app/display/display.h"
#include "runtime/app/game_info/game_info.h"
#include "runtime/app/game_info/messages.h"
#include "runtime/app/menu/menu.h"
#include "runtime/app/shell.h"
#include "runtime/app/splash/splash.h"
#include "runtime/app/window/ui_input.h"
#include "runtime/app/window/window.h"
#include "runtime/gpu/backend/create.h"
#include "runtime/input/host_pads.h"
#include "runtime/platform/stop_signals.h"

namespace app {

namespace {

// Bits 16..23 of a key message's lParam hold the key's scan code.
constexpr int kScanCodeShift = 16;
constexpr int kStopCheckMs = 100;

bool OurWindow(uint32_t id) {
  return Window() && SDL_GetWindowID(Window()) == id;
}

// The per-title hook sees the window messages the game knows; true when it
// took the message.
bool TitleHook(uint32_t message, uint64_t wparam, int64_t lparam) {
  if (!kGame.on_message) return false;
  int64_t result = 0;
  return kGame.on_message(Window(), message, wparam, lparam, &result);
}

void OnWindowEvent(const SDL_WindowEvent& e) {
  if (!OurWindow(e.windowID)) return;
  switch (e.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      if ((SDL_GetWindowFlags(Window()) & SDL_WINDOW_MINIMIZED) == 0) gpu::g_window_resized = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      cfgmenu::SetForeground(true);
      OnActivate(true);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      cfgmenu::SetForeground(false);
      TitleHook(msg::kKillFocus, 0, 0);
      OnActivate(false);
      break;
    default:
      break;
  }
}

void OnKey(const SDL_KeyboardEvent& e) {
  const uint32_t key = VirtualKey(e.keysym.sym);
  if (key == 0) return;
  int64_t lparam = static_cast<int64_t>(e.keysym.scancode & 0xFF) << kScanCodeShift;
  if (e.type == SDL_KEYUP) {
    TitleHook(msg::kKeyUp, key, lparam);
    return;
  }
  if (e.repeat) lparam |= msg::kRepeatBit;
  if (TitleHook(msg::kKeyDown, key, lparam)) return;
  if (key == msg::vk::kF3) DumpThreads();
}

// The user-interface library's index of an SDL mouse button, or -1.
int UiButton(uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return -1;
  }
}

// What the user-interface library must see at its next frame, even when
// the change is undone before that frame (a quick click or key tap).
void RecordUiInput(const SDL_Event& event) {
  UiInput& input = TheUiInput();
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (OurWindow(event.button.windowID))
        input.Button(UiButton(event.button.button), event.type == SDL_MOUSEBUTTONDOWN,
                     static_cast<float>(event.button.x), static_cast<float>(event.button.y));
      break;
    case SDL_MOUSEMOTION:
      if (OurWindow(event.motion.windowID))
        input.Move(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      input.Key(event.key.keysym.scancode, event.type == SDL_KEYDOWN);
      break;
    case SDL_WINDOWEVENT:
      if (!OurWindow(event.window.windowID)) break;
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input.Forget();
      if (event.window.event == SDL_WINDOWEVENT_LEAVE) input.Leave();
      break;
    default:
      break;
  }
}

}  // namespace

bool HandleEvent(const SDL_Event& event) {
  if (event.type == ApplyDisplayEvent()) {
    AnswerApplyRequest();
    return true;
  }
  if (event.type == OpenWindowEvent()) {
    AnswerOpenRequest(event.user.data1);
    return true;
  }
  {
    // The user-interface library sees every event, but never while a
    // renderer builds its frame; its answer is not used, since the keys
    // belong to the game and the menu alike.
    std::lock_guard<std::recursive_mutex> lock(UiLock());
    if (ImGui::GetCurrentContext()) ImGui_ImplSDL2_ProcessEvent(&event);
    RecordUiInput(event);
  }
  switch (event.type) {
    case SDL_QUIT:
      return false;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE && OurWindow(event.window.windowID))
        return false;
      OnSplashEvent(event.window);
      OnWindowEvent(event.window);
      return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      OnKey(event.key);
      return true;
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
      // This wait takes every event of the queue: controllers plugged in
      // or out while the game runs reach the pad layer from here.
      input::TakeDeviceEvent(event);
      return true;
    default:
      return true;
  }
}

void RunWindowLoop() {
  SDL_Event event;
  // A stop signal only sets a flag: the wait wakes now and then to look at it.
  for (;;) {
    if (platform::StopRequested()) return;
    if (!SDL_WaitEventTimeout(&event, kStopCheckMs)) continue;
    if (!HandleEvent(event)) return;
  }
}

}  // namespace app
