// The frame pool: a bump allocator over one 0x40000-byte block, emptied by
// the frame begin. No headers, no alignment, no clearing.
#include "game/overlay/overlay.h"
#include "runtime/cpu/guest_call.h"

using namespace game::overlay;

// (size, counted) -> the block, or 0 when it would pass the pool's end or
// there is no pool block at all (before the start-up, after the teardown).
GUEST_FUNCTION(000B2FC0) {
  const uint32_t size = guest::Arg(ctx, 0), counted = guest::Arg(ctx, 1);
  const uint32_t pool = guest::Read32(kPoolBase), top = guest::Read32(kPoolTop);
  ctx.eax = 0;
  if (pool != 0 && uint64_t{top} + size - pool <= kPoolBytes) {
    guest::Write32(kPoolTop, top + size);
    guest::Write32(kPoolUsed, top + size - pool);
    if (counted != 0) guest::At<uint32_t>(kPoolCount) += 1;
    ctx.eax = top;
  }
  guest::Return(ctx);
}
