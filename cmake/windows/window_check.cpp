// Runs the game window on Windows with its message loop: made hidden at
// 1280 x 720 with the program's class and wrapped by SDL, connected to the
// user-interface library's Win32 layer, shown from another thread through
// the open message (which returns once it is shown), F3 reaching the thread
// dump past the title's hook, a click and a key tap between two frames
// reaching the user interface, a size change raising the renderer's flag,
// and a close ending the loop with the window destroyed. What the window
// calls beyond the shell (the thread dump, the menu, the pads, a stop
// signal, the kernel's relaunch flag, the program's folder) is stood in for
// here. Names each
// check that fails.
#include <windows.h>

#include <SDL.h>
#include <backends/imgui_impl_win32.h>
#include <imgui.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include "runtime/app/log.h"
#include "runtime/app/menu/menu.h"
#include "runtime/app/native_window.h"
#include "runtime/app/shell.h"
#include "runtime/app/window/ui_input.h"
#include "runtime/app/window/window.h"
#include "runtime/gpu/backend/create.h"
#include "runtime/input/host_pads.h"
#include "runtime/input/pad.h"
#include "runtime/platform/process.h"

namespace {

bool g_ok = true;
std::atomic<int> g_dumps{0};
std::atomic<int> g_foreground{0};

void Check(const char* what, bool passed) {
  if (!passed) std::printf("failed: %s\n", what);
  g_ok = g_ok && passed;
}

}  // namespace

namespace app {
void DumpThreads() {
  ++g_dumps;
}
std::filesystem::path ExeDir() {
  return std::filesystem::current_path();
}
}  // namespace app
namespace cfgmenu {
void SetForeground(bool foreground) {
  if (foreground) ++g_foreground;
}
void Toggle() {}
bool Open() {
  return false;
}
bool Blocked() {
  return false;
}
void Draw(double) {}
}  // namespace cfgmenu
namespace input {
void TakeDeviceEvent(const SDL_Event&) {}
Pad Poll(int) {
  return {};
}
void Rumble(int, uint16_t, uint16_t) {}
}  // namespace input
namespace platform {
int StopRequested() {
  return 0;
}
}  // namespace platform
namespace kernel {
std::atomic<bool> g_relaunching{false};
}  // namespace kernel

int main() {
  SDL_SetMainReady();
  logx::Init((std::filesystem::current_path() / "window_check").string(), "window_check", false);
  app::StartVideo();
  Check("SDL video", SDL_WasInit(SDL_INIT_VIDEO) != 0);
  Check("CreateGameWindow", app::CreateGameWindow("Tarnwick"));
  HWND hwnd = app::NativeWindow();
  Check("the window handle", hwnd != nullptr && app::Window() != nullptr);
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  Check("the class named after the title", std::wcscmp(name, L"Tarnwick") == 0);
  RECT r{};
  GetWindowRect(hwnd, &r);
  Check("a 1280 x 720 popup", r.right - r.left == 1280 && r.bottom - r.top == 720 &&
                                  (GetWindowLongW(hwnd, GWL_STYLE) & WS_POPUP) != 0);
  GetClientRect(hwnd, &r);
  Check("a client area of 1280 x 720", r.right == 1280 && r.bottom == 720);
  Check("hidden until opened", !app::WindowVisible());
  ImGui::CreateContext();
  app::StartWindowUserInterface();
  Check("the user interface's Win32 layer",
        ImGui::GetIO().BackendPlatformName &&
            std::strcmp(ImGui::GetIO().BackendPlatformName, "imgui_impl_win32") == 0);

  // A click and a key tap that go down and up between two frames of the
  // user interface reach it all the same: down, where the click was, for
  // one frame, and up at the next.
  {
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    auto frame = [] {
      app::NewUiPlatformFrame();
      ImGui::NewFrame();
    };
    frame();
    ImGui::EndFrame();
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(120, 80));
    SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(120, 80));
    SendMessageW(hwnd, WM_KEYDOWN, VK_SPACE, 0);
    SendMessageW(hwnd, WM_KEYUP, VK_SPACE, 0xC0000000);
    frame();
    Check("a quick click is seen down at its point",
          ImGui::IsMouseClicked(0) && io.MousePos.x == 120 && io.MousePos.y == 80);
    Check("a quick key tap is seen down", ImGui::IsKeyPressed(VK_SPACE, false));
    ImGui::EndFrame();
    frame();
    Check("and both are up at the next frame",
          ImGui::IsMouseReleased(0) && !ImGui::IsKeyDown(VK_SPACE));
    ImGui::EndFrame();
  }

  // The display modes size the window through SDL; the client area (the
  // swap chain's size) follows.
  gpu::g_window_resized = false;
  SDL_SetWindowSize(app::Window(), 800, 600);
  GetClientRect(hwnd, &r);
  Check("a size change raises the renderer's flag", gpu::g_window_resized.load());
  Check("the client area follows the size", r.right == 800 && r.bottom == 600);

  std::atomic<bool> shown{false};
  std::thread other([&] {
    app::OpenGameWindow(false);
    shown = app::WindowVisible();
    PostMessageW(hwnd, WM_KEYDOWN, VK_F3, 0);
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
  });
  app::RunWindowLoop();
  other.join();
  Check("shown when OpenGameWindow returns", shown);
  Check("F3 dumps the threads once", g_dumps == 1);
  Check("closed and destroyed", !IsWindow(hwnd));
  std::printf("window_check: %s\n", g_ok ? "passed" : "failed");
  std::fflush(stdout);
  platform::ExitNow(g_ok ? 0 : 1);
}
