/*
 * Works out where a framed window goes and whether full screen needs another monitor mode, by
 * arithmetic alone.
 */
#include <algorithm>

#include "runtime/app/display/display.h"

namespace app {

Rect WindowedPlacement(uint32_t width, uint32_t height, Rect work, Borders frame) {
  int cx = static_cast<int>(width) + frame.left + frame.right;
  int cy = static_cast<int>(height) + frame.top + frame.bottom;
  if (cx > work.w || cy > work.h) {
    // The smaller ratio fits both sides: 2000x1000 in 1000x800 gives 0.5, so 1000x500, placed 150
    // down.
    const double s = std::min(static_cast<double>(work.w) / cx, static_cast<double>(work.h) / cy);
    cx = static_cast<int>(s * cx);
    cy = static_cast<int>(s * cy);
  }
  return {work.x + (work.w - cx) / 2, work.y + (work.h - cy) / 2, cx, cy};
}

bool NeedsModeChange(uint32_t width, uint32_t height, int desktop_w, int desktop_h) {
  // A zero size never asks for a change.
  if (width == 0 || height == 0) return false;
  return static_cast<int64_t>(width) != desktop_w || static_cast<int64_t>(height) != desktop_h;
}

}  // namespace app
