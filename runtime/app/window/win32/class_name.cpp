/*
 * Derives window class names from the game's title: "My Game" with suffix L"Box" gives
 * "MyGameBox".
 */
#include "runtime/app/window/win32/class_name.h"

#include "runtime/app/game_info/game_info.h"
#include "runtime/platform/win32/wide.h"

namespace app {

std::wstring TitleClassName(const wchar_t* suffix) {
  std::wstring name;
  for (wchar_t c : platform::Widen(kGame.title))
    if (c != L' ') name += c;
  return name + suffix;
}

}  // namespace app
