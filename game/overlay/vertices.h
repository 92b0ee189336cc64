// The overlay's quads: four 24-byte vertices {x, y, z, colour with alpha in
// the high byte, u, v} drawn as one quad list through the graphics library's
// draw from user memory.
#pragma once

#include <array>
#include <cstdint>

#include "game/overlay/overlay.h"
#include "runtime/cpu/guest_call.h"

namespace game::overlay {

struct Vertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(Vertex) == kVertexBytes);
using Quad = std::array<Vertex, 4>;

// Colour words keep red in the high byte and alpha in the low one; the
// vertices want alpha high.
inline uint32_t VertexColour(uint32_t colour) {
  return colour >> 8 | colour << 24;
}

// The vertices are built on the guest stack, where the draw copies them.
inline void DrawQuad(X86Context& ctx, const Quad& quad) {
  ctx.esp -= sizeof quad;
  guest::WriteBytes(ctx.esp, quad.data(), sizeof quad);
  guest::CallAddress(ctx, kDrawUserMemory, {kQuadList, 4, ctx.esp, kVertexBytes}, {},
                     guest::Convention::kStdcall);
  ctx.esp += sizeof quad;
}

}  // namespace game::overlay
