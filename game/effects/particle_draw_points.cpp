// The two simplest drawers: a particle as one point, or as one line from its
// tail to its position with the tail's alpha scaled by the draw parameter.
#include "game/effects/effect_vertex_scratch.h"
#include "game/effects/particle_draw.h"

namespace game::effects {

namespace pf = particle;
namespace fl = draw_flags;

namespace {

// A textured vertex must carry its pair even when no set is wanted, since the format's stride
// counts those two floats; leaving them out would shift the vertex after it.
void UvOrZero(VertexWriter& v, uint32_t flags, uint32_t pair, bool uv_sets) {
  if (uv_sets)
    v.Uv(UvPair(flags, pair));
  else
    v.F(0.0f).F(0.0f);
}

}  // namespace

// The size byte is sent only when it differs from the cached word. The walk's set-up fills that
// word with 0xFFFFFFFF, which no byte equals, so the first point of a call always sends its size.
void PointSize(X86Context& ctx, uint32_t p) {
  const uint8_t b = SizeByte(ctx, Fld(ctx, p + pf::kScalarA));
  if (b != guest::Read32(draw_state::kPointSize)) {
    guest::Write32(draw_state::kPointSize, b);
    guest::Call(ctx, sub_000356F0, {b});
  }
}

void LineWidth(X86Context& ctx, uint32_t p) {
  const uint8_t b = SizeByte(ctx, Fld(ctx, p + pf::kScalarA));
  if (b != guest::Read32(draw_state::kLineWidth)) {
    guest::Write32(draw_state::kLineWidth, b);
    guest::Call(ctx, sub_000356C0, {b});
  }
}

// The vertex holds no colour, so the colour has to come from the constant registers set before the
// drawer runs.
void DrawPoint(X86Context& ctx, uint32_t p, const Vec3& at, float w) {
  const bool textured = guest::Read32(p + pf::kFlags) & fl::kTextured;
  const VertexFormat f = textured ? kTexturedPlain : kPlain;
  VertexWriter v(VertexScratch(f.stride));
  if (!v.ok()) return;
  v.P(at, w);
  if (textured) v.F(0.0f).F(0.0f);
  UseFormat(ctx, f);
  DrawScratch(ctx, kPointList, 1, f.stride);
}

void DrawLine(X86Context& ctx, uint32_t p, const Vec3& tail, const Vec3& head, float w,
              bool uv_sets) {
  const uint32_t flags = guest::Read32(p + pf::kFlags);
  const bool textured = flags & fl::kTextured;
  Colour c = VertexColour(ctx, p);
  // Packed before c[3] is scaled below; in the other order the head would fade along with the
  // tail.
  const uint32_t head_colour = PackColour(c);
  c[3] = ScaledAlpha(ctx, c[3], Fld(ctx, p + pf::kDrawParameter));
  const uint32_t tail_colour = PackColour(c);
  const VertexFormat f = textured ? kTexturedColoured : kColoured;
  VertexWriter v(VertexScratch(2 * f.stride));
  // Without scratch room the line is dropped before the format is touched.
  if (!v.ok()) return;
  v.P(tail, w).W(tail_colour);
  if (textured) UvOrZero(v, flags, 0, uv_sets);
  v.P(head, w).W(head_colour);
  if (textured) UvOrZero(v, flags, 1, uv_sets);
  UseFormat(ctx, f);
  DrawScratch(ctx, kLineList, 2, f.stride);
}

}  // namespace game::effects

using namespace game::effects;

GUEST_FUNCTION(0002C7E0) {
  const uint32_t p = guest::Arg(ctx, 0);
  UseMatrixSlot(kWorldSlot);
  PointSize(ctx, p);
  DrawPoint(ctx, p, maths::LoadVec3(ctx, p + particle::kPosition), 0.0f);
  guest::Return(ctx);
}

GUEST_FUNCTION(0002C8D0) {
  const uint32_t p = guest::Arg(ctx, 0);
  UseMatrixSlot(kWorldSlot);
  LineWidth(ctx, p);
  DrawLine(ctx, p, Tail(ctx, p), maths::LoadVec3(ctx, p + particle::kPosition), 0.0f, true);
  guest::Return(ctx);
}
