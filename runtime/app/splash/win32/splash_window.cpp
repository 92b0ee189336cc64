// The splash window on Windows: a layered popup window centred on the
// primary screen, drawn once from the picture with its per-pixel alpha, so
// the desktop shows through the picture's transparent parts. It has no
// window procedure of its own.
#include <windows.h>

#include <cstring>

#include "runtime/app/game_info/game_info.h"
#include "runtime/app/log.h"
#include "runtime/app/shell.h"
#include "runtime/app/splash/splash.h"
#include "runtime/app/window/win32/class_name.h"
#include "runtime/platform/win32/wide.h"

namespace app {

namespace {

// The executable's icon.
constexpr int kIconResource = 1;

HWND g_splash = nullptr;

bool RegisterSplashClass(const std::wstring& name) {
  WNDCLASSEXW c{};
  c.cbSize = sizeof c;
  c.lpfnWndProc = DefWindowProcW;
  c.hInstance = GetModuleHandleW(nullptr);
  c.hIcon = LoadIconW(c.hInstance, MAKEINTRESOURCEW(kIconResource));
  c.hCursor = LoadCursorW(nullptr, IDC_WAIT);
  c.lpszClassName = name.c_str();
  return RegisterClassExW(&c) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Puts the picture into the layered window at (x, y). Without a bitmap the
// window stays empty, and so invisible, until it is closed.
void Draw(const SplashPicture& picture, int x, int y) {
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = -picture.height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap && bits) {
    std::memcpy(bits, picture.pixels.data(), picture.pixels.size() * sizeof(uint32_t));
    HGDIOBJ previous = SelectObject(memory, bitmap);
    POINT at{x, y}, origin{0, 0};
    SIZE size{picture.width, picture.height};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    UpdateLayeredWindow(g_splash, screen, &at, &size, memory, &origin, 0, &blend, ULW_ALPHA);
    SelectObject(memory, previous);
  }
  if (bitmap) DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

}  // namespace

bool OpenSplash(bool relaunched) {
  if (relaunched) return false;
  const std::optional<SplashPicture> picture = LoadSplash(ExeDir());
  if (!picture) return false;
  const int w = picture->width, h = picture->height;
  // A picture larger than the screen starts above and left of it.
  const int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
  const std::wstring name = TitleClassName(L"Splash");
  if (RegisterSplashClass(name)) {
    g_splash =
        CreateWindowExW(WS_EX_LAYERED, name.c_str(), platform::Widen(kGame.title).c_str(), WS_POPUP,
                        x, y, w, h, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  if (g_splash) {
    Draw(*picture, x, y);
    // To the front, but not kept above other programs.
    SetWindowPos(g_splash, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    SetWindowPos(g_splash, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    StartSplashWait();
  }
  logx::Write(logx::kTrace, "splash: %s, %dx%d", picture->path.string().c_str(), w, h);
  return g_splash != nullptr;
}

void CloseSplash() {
  if (g_splash) DestroyWindow(g_splash);
  g_splash = nullptr;
}

}  // namespace app
