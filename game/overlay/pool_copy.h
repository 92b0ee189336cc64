// Copying a caller's array into the frame pool, for items that must outlive
// the caller's own memory until the frame is drawn.
#pragma once

#include "game/overlay/overlay.h"
#include "runtime/cpu/guest_call.h"

namespace game::overlay {

// A copy of `bytes` at `from` in an uncounted pool block, or 0 when the pool
// is full.
inline uint32_t PoolCopy(X86Context& ctx, uint32_t from, uint32_t bytes) {
  const uint32_t copy = guest::Call(ctx, sub_000B2FC0, {bytes, 0});
  for (uint32_t i = 0; copy != 0 && i < bytes; ++i) guest::Write8(copy + i, guest::Read8(from + i));
  return copy;
}

}  // namespace game::overlay
