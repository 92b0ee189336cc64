// The primitive group's creation and its layer-mask draw, as the overlay
// frame reaches them.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_call.h"

namespace game::overlay {

constexpr uint32_t kGroupCreate = 0xB85B0;      // (masked)
constexpr uint32_t kGroupDrawLayers = 0xB8670;  // (entry)

inline void CreateGroup(X86Context& ctx, uint32_t masked) {
  guest::CallAddress(ctx, kGroupCreate, {masked});
}
inline void DrawGroupLayers(X86Context& ctx, uint32_t entry) {
  guest::CallAddress(ctx, kGroupDrawLayers, {entry});
}

}  // namespace game::overlay
