// The close of an overlay pass: every render-state cache resets, and the
// blend and pass bits of the render word are dropped so the next pass sets
// its states afresh.
#pragma once

#include "game/overlay/overlay.h"
#include "game/render_device/render_device.h"
#include "runtime/cpu/guest_call.h"

namespace game::overlay {

inline void EndOverlayPass(X86Context& ctx) {
  guest::Call(ctx, sub_0001F860, {0xFFFFFFFF});
  guest::At<uint32_t>(kRenderWord) &= ~(kBlendValid | kPassSet);
  guest::At<uint32_t>(kRenderWord) &= ~0x60u;
}

}  // namespace game::overlay
