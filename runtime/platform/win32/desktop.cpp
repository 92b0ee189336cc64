#include "runtime/platform/desktop.h"

#include <windows.h>

namespace platform {
namespace {

struct MonitorSearch {
  int wanted;
  int seen;
  RECT rect;
  bool found;
};

BOOL CALLBACK CountMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  auto* search = reinterpret_cast<MonitorSearch*>(data);
  if (search->seen++ != search->wanted) return TRUE;
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(monitor, &info)) {
    search->rect = info.rcMonitor;
    search->found = true;
  }
  return FALSE;
}

}  // namespace

std::optional<std::pair<uint32_t, uint32_t>> DesktopSize(int display) {
  if (display > 0) {
    MonitorSearch search{display, 0, {}, false};
    EnumDisplayMonitors(nullptr, nullptr, &CountMonitor, reinterpret_cast<LPARAM>(&search));
    const long w = search.rect.right - search.rect.left;
    const long h = search.rect.bottom - search.rect.top;
    if (search.found && w > 0 && h > 0) {
      return std::pair<uint32_t, uint32_t>(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    }
  }
  // The primary display, also when another one cannot be asked.
  const int w = GetSystemMetrics(SM_CXSCREEN);
  const int h = GetSystemMetrics(SM_CYSCREEN);
  if (w <= 0 || h <= 0) return std::nullopt;
  return std::pair<uint32_t, uint32_t>(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
}

std::string NoDisplay() {
  // A Windows session always has a desktop; a program started where it has
  // no screen (a service) gets none.
  if (GetSystemMetrics(SM_CXSCREEN) > 0 && GetSystemMetrics(SM_CYSCREEN) > 0) return "";
  return "Windows reports no screen in this session";
}

}  // namespace platform
