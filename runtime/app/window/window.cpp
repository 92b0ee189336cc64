#include "runtime/app/window/window.h"

#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "runtime/app/display/display.h"
#include "runtime/app/log.h"
#include "runtime/app/shell.h"
#include "runtime/app/splash/splash.h"
#include "runtime/app/window/ui_input.h"
#include "runtime/platform/desktop.h"

namespace app {

namespace {

constexpr int kWidth = 1280, kHeight = 720;

SDL_Window* g_window = nullptr;
std::string g_no_vulkan;

// One synchronous request to the main thread.
struct OpenRequest {
  bool apply = false;
  std::mutex mutex;
  std::condition_variable cond;
  bool done = false;
};

}  // namespace

// Only a desktop's driver is looked for, unless the user names one
// (SDL_VIDEODRIVER; an empty value names none): without a desktop the video
// layer does not start (platform::NoDisplay says why), rather than drawing a
// window nobody sees on the offscreen driver. Without a Wayland display
// SDL's probe of one only prints a complaint, so it is left out.
void StartVideo() {
  if (!platform::VideoDriverAsked()) {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, wayland && *wayland ? "x11,wayland" : "x11",
                            SDL_HINT_OVERRIDE);
  }
  SDL_Init(SDL_INIT_VIDEO);
}

SDL_Window* Window() {
  return g_window;
}

bool CreateGameWindow(const std::string& caption) {
  BecomeMainThread();
  const Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
  SDL_Window* window =
      SDL_CreateWindow(caption.c_str(), 0, 0, kWidth, kHeight, flags | SDL_WINDOW_VULKAN);
  if (!window) {
    // Drivers without Vulkan (offscreen, dummy) refuse the flag, and so does
    // a desktop whose Vulkan has no driver: the renderer says so when it
    // starts, with these words.
    g_no_vulkan = SDL_GetError();
    logx::Write(logx::kInfo, "window: no Vulkan on the game window: %s", g_no_vulkan.c_str());
    window = SDL_CreateWindow(caption.c_str(), 0, 0, kWidth, kHeight, flags);
  }
  if (!window) {
    logx::Write(logx::kError, "window: cannot create the game window: %s", SDL_GetError());
    return false;
  }
  g_window = window;
  return true;
}

const std::string& WindowWithoutVulkan() {
  return g_no_vulkan;
}

bool WindowVisible() {
  return g_window && (SDL_GetWindowFlags(g_window) & SDL_WINDOW_SHOWN) != 0;
}

void StartWindowUserInterface() {
  ImGui_ImplSDL2_InitForVulkan(g_window);
}

void NewUiPlatformFrame() {
  ImGui_ImplSDL2_NewFrame();
  TheUiInput().Feed(ImGui::GetIO());
}

void ShowGameWindow() {
  if (!g_window) return;
  SDL_ShowWindow(g_window);
  SDL_RaiseWindow(g_window);
}

void OpenGameWindow(bool apply) {
  if (!g_window) return;
  if (OnMainThread()) {
    CloseSplash();
    if (apply) ApplyNow();
    ShowGameWindow();
    return;
  }
  OpenRequest request;
  request.apply = apply;
  SDL_Event event{};
  event.type = OpenWindowEvent();
  event.user.data1 = &request;
  if (SDL_PushEvent(&event) != 1) return;
  std::unique_lock<std::mutex> lock(request.mutex);
  request.cond.wait(lock, [&] { return request.done; });
}

// The main thread's side of OpenGameWindow.
void AnswerOpenRequest(void* data) {
  auto* request = static_cast<OpenRequest*>(data);
  OpenGameWindow(request->apply);
  std::lock_guard<std::mutex> lock(request->mutex);
  request->done = true;
  request->cond.notify_all();
}

}  // namespace app
