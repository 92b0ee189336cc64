// The vertex scratch of one draw: the particle drawers, the effect objects
// and the overlay's variable-length items write the vertices of one draw
// there just before drawing them. The game kept it in a fixed 2 KB stretch of
// its data, which its longest strips outrun into the save folder's path; here
// it is one dedicated guest block of kVertexScratchBytes, taken once.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"

namespace game::effects {

constexpr uint32_t kVertexScratchBytes = 0x10000;

// The scratch block for a draw of `bytes`, or 0 when that does not fit (the
// draw is then skipped; the first few such draws are logged).
uint32_t VertexScratch(uint64_t bytes);

// Draws `count` vertices of `stride` bytes from the scratch as `primitive`
// through the guest draw-from-user-memory function.
void DrawScratch(X86Context& ctx, uint32_t primitive, uint32_t count, uint32_t stride);

}  // namespace game::effects
