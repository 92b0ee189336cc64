// The splash window on Linux: a borderless SDL window the picture is
// copied into, repainted whenever the window system lost it.
#include "runtime/app/game_info/game_info.h"
#include "runtime/app/log.h"
#include "runtime/app/shell.h"
#include "runtime/app/splash/splash.h"

namespace app {

namespace {

SDL_Window* g_splash = nullptr;
SDL_Surface* g_picture = nullptr;

void Paint() {
  // Asked for anew at each paint, since SDL invalidates a window's surface when the window is
  // resized.
  SDL_Surface* target = g_splash ? SDL_GetWindowSurface(g_splash) : nullptr;
  if (!target || !g_picture) return;
  SDL_BlitSurface(g_picture, nullptr, target, nullptr);
  SDL_UpdateWindowSurface(g_splash);
}

}  // namespace

bool OpenSplash(bool relaunched) {
  if (relaunched) return false;
  // Static because g_picture borrows these pixels instead of copying them: they must outlive the
  // surface, which CloseSplash frees.
  static std::optional<SplashPicture> s_picture;
  s_picture = LoadSplash(ExeDir());
  if (!s_picture) return false;
  const int w = s_picture->width, h = s_picture->height;
  // Starts at the picture's own size, so that if the bounds cannot be read the window lands at 0,
  // 0. An 800x600 picture on a 1920x1080 screen at 0, 0 goes to 560, 240.
  SDL_Rect screen{0, 0, w, h};
  SDL_GetDisplayBounds(0, &screen);
  const int x = screen.x + (screen.w - w) / 2, y = screen.y + (screen.h - h) / 2;
  g_splash = SDL_CreateWindow(kGame.title, x, y, w, h,
                              SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_HIDDEN);
  if (g_splash) {
    g_picture = SDL_CreateRGBSurfaceWithFormatFrom(s_picture->pixels.data(), w, h, 32, 4 * w,
                                                   SDL_PIXELFORMAT_ARGB8888);
    // Copies the pixels as they are; blending would multiply the already premultiplied colour by
    // alpha a second time.
    if (g_picture) SDL_SetSurfaceBlendMode(g_picture, SDL_BLENDMODE_NONE);
    SDL_ShowWindow(g_splash);
    SDL_RaiseWindow(g_splash);
    Paint();
    StartSplashWait();
  }
  logx::Write(logx::kTrace, "splash: %s, %dx%d", s_picture->path.string().c_str(), w, h);
  return g_splash != nullptr;
}

void CloseSplash() {
  if (g_picture) SDL_FreeSurface(g_picture);
  g_picture = nullptr;
  // The window's own surface goes with it, so only g_picture is freed by hand.
  if (g_splash) SDL_DestroyWindow(g_splash);
  g_splash = nullptr;
}

void OnSplashEvent(const SDL_WindowEvent& event) {
  if (g_splash && event.windowID == SDL_GetWindowID(g_splash) &&
      (event.event == SDL_WINDOWEVENT_EXPOSED || event.event == SDL_WINDOWEVENT_SHOWN))
    Paint();
}

}  // namespace app
