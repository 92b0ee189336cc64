// One character quad: a page-font glyph from a corner record and texel
// pairs, or a cell-font character from a TextStyle whose texture bytes name
// the cell.
#include "game/maths/guest_floats.h"
#include "game/overlay/vertices.h"

using namespace game::overlay;
using maths::Fld;
using maths::Real;

namespace {

// Corner i of the four (x, y) signed-byte offsets at `corners`.
Vertex Corner(uint32_t corners, int i, uint32_t colour) {
  return {static_cast<float>(static_cast<int8_t>(guest::Read8(corners + 2 * i))),
          static_cast<float>(static_cast<int8_t>(guest::Read8(corners + 2 * i + 1))),
          0.0f,
          colour,
          0.0f,
          0.0f};
}

// Corners `first`..3 of a glyph into the vertex array at `vertices`, then
// the quad drawn from it.
void GlyphQuad(X86Context& ctx, uint32_t corners, uint32_t texels, uint32_t vertices,
               uint32_t first) {
  const uint32_t colour = VertexColour(guest::Read32(corners + style::kColour));
  for (uint32_t i = first; i < 4; ++i) {
    Vertex v = Corner(corners, static_cast<int>(i), colour);
    v.u = static_cast<int16_t>(guest::Read16(texels + 4 * i));
    v.v = static_cast<int16_t>(guest::Read16(texels + 4 * i + 2));
    guest::WriteBytes(vertices + kVertexBytes * i, &v, sizeof v);
  }
  guest::CallAddress(ctx, kDrawUserMemory, {kQuadList, 4, vertices, kVertexBytes}, {},
                     guest::Convention::kStdcall);
}

}  // namespace

// esi corner record, edi four (u, v) signed 16-bit texel pairs.
GUEST_FUNCTION(000B58C0) {
  ctx.esp -= 4 * kVertexBytes;
  GlyphQuad(ctx, ctx.esi, ctx.edi, ctx.esp, 0);
  ctx.esp += 4 * kVertexBytes;
  guest::Return(ctx);
}

// The same routine entered inside its vertex loop: ebx holds the vertex
// array being filled and ecx the next corner; corners before it are taken as
// already written.
GUEST_FUNCTION(000B58D9) {
  GlyphQuad(ctx, ctx.esi, ctx.edi, ctx.ebx, ctx.ecx < 4 ? ctx.ecx : 4);
  guest::Return(ctx);
}

// eax TextStyle: corner i's texture bytes name its texel, u from the first
// byte without its low three bits, v from the second byte's high nibble.
GUEST_FUNCTION(000B3790) {
  const uint32_t style = ctx.eax;
  const uint32_t colour = VertexColour(guest::Read32(style + style::kColour));
  const Real half = Fld(ctx, kHalf);
  Quad quad;
  for (int i = 0; i < 4; ++i) {
    quad[i] = Corner(style, i, colour);
    const uint8_t bu = guest::Read8(style + style::kUv + 2 * i);
    const uint8_t bv = guest::Read8(style + style::kUv + 2 * i + 1);
    quad[i].u = (Real(ctx, (bu & 0xF8) * 3) + half).f32();
    quad[i].v = (Real(ctx, (bv >> 4) * 24) + half).f32();
  }
  DrawQuad(ctx, quad);
  guest::Return(ctx);
}
