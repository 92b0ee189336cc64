// The primitive group's creation and its layer-mask draw, as the overlay
// frame reaches them.
#pragma once

#include <cstdint>

#include "game/overlay/overlay.h"
#include "runtime/cpu/guest_call.h"

namespace game::overlay {

inline void CreateGroup(X86Context& ctx, uint32_t masked) {
  guest::Call(ctx, sub_000B85B0, {masked});
}
inline void DrawGroupLayers(X86Context& ctx, uint32_t entry) {
  guest::Call(ctx, sub_000B8670, {entry});
}

}  // namespace game::overlay
