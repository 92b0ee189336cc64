// The hardware viewport over a rectangle in overlay units, scaled to the
// back buffer; nothing when the present parameters keep the viewport.
#pragma once

#include "game/render_device/render_device.h"
#include "runtime/cpu/guest_call.h"

namespace game::overlay {

inline void SetOverlayViewport(X86Context& ctx, float left, float right, float top, float bottom) {
  using game::render_device::display::kParams;
  if (guest::Read8(kParams + 24) != 0) return;
  const float sx = static_cast<float>(guest::Read16(kParams + 4)) / guest::Read16(kParams + 14);
  const float sy = static_cast<float>(guest::Read16(kParams + 6)) / guest::Read16(kParams + 16);
  const float x = left * sx, y = top * sy;
  guest::Call(ctx, sub_00034D10,
              {guest::F(x), guest::F(y), guest::F(right * sx - x), guest::F(bottom * sy - y),
               guest::F(0.0f), guest::F(1.0f)});
}

}  // namespace game::overlay
