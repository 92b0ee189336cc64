// The game window on Windows: a Win32 popup window of the program's own
// class, which SDL wraps so that the display modes, the settings menu's mode
// list and the Vulkan renderer's surface work on it as they do on Linux.
#include "runtime/app/window/window.h"

#include <windows.h>

#include <backends/imgui_impl_win32.h>
#include <imgui.h>

#include <string>

#include "runtime/app/display/display.h"
#include "runtime/app/game_info/game_info.h"
#include "runtime/app/log.h"
#include "runtime/app/native_window.h"
#include "runtime/app/shell.h"
#include "runtime/app/splash/splash.h"
#include "runtime/app/window/ui_input.h"
#include "runtime/app/window/win32/class_name.h"
#include "runtime/app/window/win32/window_proc.h"
#include "runtime/platform/win32/wide.h"

namespace app {

namespace {

constexpr int kWidth = 1280, kHeight = 720;
// The executable's icon.
constexpr int kIconResource = 1;

HWND g_hwnd = nullptr;
SDL_Window* g_window = nullptr;
std::string g_no_vulkan;

bool RegisterGameClass(const std::wstring& name) {
  WNDCLASSEXW c{};
  c.cbSize = sizeof c;
  c.style = CS_HREDRAW | CS_VREDRAW;
  c.lpfnWndProc = WindowProc;
  c.hInstance = GetModuleHandleW(nullptr);
  c.hIcon = LoadIconW(c.hInstance, MAKEINTRESOURCEW(kIconResource));
  c.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  c.lpszClassName = name.c_str();
  return RegisterClassExW(&c) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

// The game window is a Win32 window, which only SDL's own Windows driver
// can take over: a driver named in the environment (SDL_VIDEODRIVER, set for
// other programs) must not replace it.
void StartVideo() {
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "windows", SDL_HINT_OVERRIDE);
  SDL_Init(SDL_INIT_VIDEO);
}

SDL_Window* Window() {
  return g_window;
}

HWND NativeWindow() {
  return g_hwnd;
}

bool CreateGameWindow(const std::string& caption) {
  BecomeMainThread();
  const std::wstring name = TitleClassName(L"");
  if (!RegisterGameClass(name)) {
    logx::Write(logx::kError, "window: cannot register the window class (%lu)", GetLastError());
    return false;
  }
  HWND hwnd =
      CreateWindowExW(0, name.c_str(), platform::Widen(caption).c_str(), WS_POPUP, 0, 0, kWidth,
                      kHeight, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!hwnd) {
    logx::Write(logx::kError, "window: cannot create the game window (%lu)", GetLastError());
    return false;
  }
  // SDL takes the window over as one of its own (its window procedure runs
  // first and hands every message on to ours), with a Vulkan surface
  // allowed on it; without a Vulkan loader, for Direct3D 12 only.
  SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_VULKAN, "1");
  SDL_Window* window = SDL_CreateWindowFrom(hwnd);
  if (!window) {
    g_no_vulkan = SDL_GetError();
    logx::Write(logx::kInfo, "window: no Vulkan on the game window: %s", g_no_vulkan.c_str());
    SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_VULKAN, "0");
    window = SDL_CreateWindowFrom(hwnd);
  }
  if (!window) {
    logx::Write(logx::kError, "window: SDL cannot take the game window: %s", SDL_GetError());
    DestroyWindow(hwnd);
    return false;
  }
  g_hwnd = hwnd;
  g_window = window;
  return true;
}

const std::string& WindowWithoutVulkan() {
  return g_no_vulkan;
}

bool WindowVisible() {
  return g_hwnd && IsWindowVisible(g_hwnd);
}

void StartWindowUserInterface() {
  ImGui_ImplWin32_Init(g_hwnd);
}

void NewUiPlatformFrame() {
  ImGui_ImplWin32_NewFrame();
  TheUiInput().Feed(ImGui::GetIO());
}

void ShowGameWindow() {
  if (!g_hwnd) return;
  ShowWindow(g_hwnd, SW_SHOW);
  SetForegroundWindow(g_hwnd);
}

void OpenGameWindow(bool apply) {
  if (!g_hwnd) return;
  // Sent, not posted: the caller goes on once the main thread has shown the
  // window.
  SendMessageW(g_hwnd, kOpenGameWindowMessage, apply ? 1 : 0, 0);
}

void AnswerOpenRequest(void* data) {
  const bool apply = data != nullptr;
  CloseSplash();
  if (apply) ApplyNow();
  ShowGameWindow();
}

}  // namespace app
