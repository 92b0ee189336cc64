#include "runtime/app/window/win32/window_proc.h"

#include <imgui.h>

#include <cstdint>
#include <mutex>

#include "runtime/app/crash/crash.h"
#include "runtime/app/display/display.h"
#include "runtime/app/game_info/game_info.h"
#include "runtime/app/game_info/messages.h"
#include "runtime/app/menu/menu.h"
#include "runtime/app/shell.h"
#include "runtime/app/window/ui_input.h"
#include "runtime/app/window/window.h"
#include "runtime/gpu/backend/create.h"
#include "runtime/input/host_pads.h"
#include "runtime/platform/stop_signals.h"

// Declared by the library's Win32 layer for its users to declare.
extern IMGUI_IMPL_API LRESULT ImGui_ImplWin32_WndProcHandler(HWND hwnd, UINT msg, WPARAM wparam,
                                                             LPARAM lparam);

namespace app {

namespace {

// The loop also wakes this often without a message: SDL's game pads and
// the requests other threads queue through SDL need the main thread, and a
// stop signal only sets a flag.
constexpr DWORD kPollMs = 10;

// The game pads' state and hot-plug events, and the requests queued as SDL
// events; everything else SDL made of the window's messages is dropped, the
// window procedure having seen the messages themselves.
// False once a quit was queued (the scripted run's end).
bool TakeSdlEvents() {
  if (SDL_WasInit(SDL_INIT_JOYSTICK)) SDL_JoystickUpdate();
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    if (event.type == ApplyDisplayEvent()) {
      AnswerApplyRequest();  // restores a minimised window first
      continue;
    }
    switch (event.type) {
      case SDL_QUIT:
        return false;
      case SDL_JOYDEVICEADDED:
      case SDL_JOYDEVICEREMOVED:
      case SDL_CONTROLLERDEVICEADDED:
      case SDL_CONTROLLERDEVICEREMOVED:
        input::TakeDeviceEvent(event);
        break;
      default:
        break;
    }
  }
  return true;
}

// A mouse message's client point: the low and high words of lParam, signed.
float PointX(LPARAM lparam) {
  return static_cast<float>(static_cast<int16_t>(lparam & 0xFFFF));
}
float PointY(LPARAM lparam) {
  return static_cast<float>(static_cast<int16_t>((lparam >> 16) & 0xFFFF));
}

// What the user-interface library must see at its next frame, even when
// the change is undone before that frame (a quick click or key tap).
void RecordUiInput(UINT message, WPARAM wparam, LPARAM lparam) {
  UiInput& input = TheUiInput();
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
      input.Button(0, message != WM_LBUTTONUP, PointX(lparam), PointY(lparam));
      break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_RBUTTONUP:
      input.Button(1, message != WM_RBUTTONUP, PointX(lparam), PointY(lparam));
      break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_MBUTTONUP:
      input.Button(2, message != WM_MBUTTONUP, PointX(lparam), PointY(lparam));
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
      // The library's Win32 layer keeps keys by virtual-key code.
      if (wparam < 256)
        input.Key(static_cast<int>(wparam), message == WM_KEYDOWN || message == WM_SYSKEYDOWN);
      break;
    case WM_MOUSEMOVE:
      input.Move(PointX(lparam), PointY(lparam));
      break;
    case WM_MOUSELEAVE:
      input.Leave();
      break;
    case WM_KILLFOCUS:
      input.Forget();
      break;
    default:
      break;
  }
}

}  // namespace

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  {
    // Never while a renderer builds the user interface's frame.
    std::lock_guard<std::recursive_mutex> lock(UiLock());
    RecordUiInput(message, wparam, lparam);
    if (ImGui::GetCurrentContext() && ImGui_ImplWin32_WndProcHandler(hwnd, message, wparam, lparam))
      return 1;
  }
  if (kGame.on_message) {
    int64_t result = 0;
    if (kGame.on_message(hwnd, message, wparam, lparam, &result)) return result;
  }
  switch (message) {
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SIZE:
      if (wparam != SIZE_MINIMIZED) gpu::g_window_resized = true;
      break;
    case WM_ACTIVATE: {
      const bool active = LOWORD(wparam) != WA_INACTIVE;
      cfgmenu::SetForeground(active);
      OnActivate(active);
      break;
    }
    case WM_KEYDOWN:
      if (wparam == msg::vk::kF3) DumpThreads();
      return 0;
    case kApplyDisplayMessage:
      AnswerApplyRequest();  // restores a minimised window first
      return 0;
    case kOpenGameWindowMessage:
      AnswerOpenRequest(wparam ? hwnd : nullptr);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

void RunWindowLoop() {
  MSG message;
  for (;;) {
    if (platform::StopRequested()) return;
    MsgWaitForMultipleObjectsEx(0, nullptr, kPollMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) return;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (!TakeSdlEvents()) return;
  }
}

}  // namespace app
