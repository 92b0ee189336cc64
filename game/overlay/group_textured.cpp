// The textured kinds of the primitive group: quads that turn with the view
// as their shape flags ask, triangle strips and fans in their own frame, and
// discs drawn as fans facing the screen. Texture coordinates come from the
// item's arrays, or, for screen-sampling items, from where each vertex lands
// on the screen.
#include <optional>
#include "game/nodeprog/angle_helpers.h"
#include "game/overlay/group_draw.h"

#include "game/maths/matrix_basic.h"
#include "game/maths/rotation.h"
#include "game/render_device/locals.h"
#include "game/render_device/render_device.h"

using namespace game::overlay;
using game::render_device::Locals;
using maths::Fld;
using maths::Real;

namespace game::overlay::group_draw {
namespace {

namespace shape {
// Draws the textured items, each in the same order: bind the texture, build a matrix from the view
// and the item's placement, make that matrix current, then emit vertices. Texture coordinates take
// one of two paths, chosen by kOnePair in the item's flags: ScreenProjector runs points through
// the same placement to find where they fall on the screen, or they are read from the item's
// array, with a default when it has none. Quads go out through DrawQuad, while strips, fans and
// discs share the scratch buffer and check its size before touching any state.
constexpr uint16_t kCentred = 0x1, kRotateX = 0x2, kRotateY = 0x4, kRotateZ = 0x8, kUsePairs = 0x10,
                   kFaceYZ = 0x20, kFaceXZ = 0x40, kFaceXY = 0x80;
}  // namespace shape

// The projector's guest block holds the projection at 0, the viewport at 28 and three result words
// at 52, 64 bytes in all.
constexpr uint32_t kProjectionBytes = 28, kViewportBytes = 24;

bool ScreenPlaced(uint32_t item) {
  return (guest::Read16(item + prim::kFlags) & prim::kOnePair) != 0;
}

// Where points land on the screen through a matrix, the projection and the
// viewport in force.
class ScreenProjector {
 public:
  // Projection and viewport are fetched once here, so a projector must be made after they are set
  // and does not follow later changes.
  explicit ScreenProjector(X86Context& ctx)
      : ctx_(ctx), locals_(ctx, kProjectionBytes + kViewportBytes + 12) {
    guest::Call(ctx, sub_00034D60, {projection()});
    guest::Call(ctx, sub_00034D80, {viewport()});
  }
  void Project(float x, float y, float z, uint32_t matrix, float& u, float& v) {
    // Each call overwrites the same three result words, so u and v are read out at once; the third
    // is left unread.
    const uint32_t out = locals_.at(kProjectionBytes + kViewportBytes);
    guest::Call(ctx_, sub_000351B0,
                {guest::F(x), guest::F(y), guest::F(z), matrix, projection(), viewport(), out,
                 out + 4, out + 8});
    u = guest::ReadF32(out);
    v = guest::ReadF32(out + 4);
  }

 private:
  uint32_t projection() const { return locals_.at(0); }
  uint32_t viewport() const { return locals_.at(kProjectionBytes); }
  X86Context& ctx_;
  Locals locals_;
};

// Matrices are three rows of four words, with the translation in column 3. Columns 1 and 2, for
// example, are the words at 4, 8, 20, 24, 36 and 40; the translation at 12, 28 and 44 stays as it
// was.
void CopyColumns(uint32_t from, uint32_t to, int a, int b) {
  for (uint32_t r = 0; r < 3; ++r) {
    for (const int c : {a, b})
      guest::Write32(to + 16 * r + 4 * c, guest::Read32(from + 16 * r + 4 * c));
  }
}

// The quad's own turn: its facing taken from the view's columns, then its
// rotations, placed where the view puts its position.
void QuadTransform(X86Context& ctx, uint32_t item, uint32_t v, uint32_t o) {
  const Locals m(ctx, 3 * kMatrixBytes);
  const uint32_t p = m.at(0), b = m.at(kMatrixBytes), r = m.at(2 * kMatrixBytes);
  const uint32_t at = item + prim::kQuadPosition;
  guest::Call(ctx, sub_00032D80,
              {p, guest::Read32(at), guest::Read32(at + 4), guest::Read32(at + 8)});
  // The product also carries the view's rotation, but only its translation column is used, at the
  // end.
  guest::Call(ctx, sub_00032870, {v, p, p});
  const uint16_t flags = guest::Read16(item + prim::kQuadShape);
  guest::Call(ctx, sub_000327E0, {b});
  // Columns not copied stay those of the identity. kFaceYZ combines with either of the other two
  // flags, and with kFaceXZ it brings in all three view columns; kFaceXY counts only when kFaceXZ
  // is clear.
  if ((flags & shape::kFaceYZ) != 0) CopyColumns(v, b, 1, 2);
  if ((flags & shape::kFaceXZ) != 0) {
    CopyColumns(v, b, 0, 2);
  } else if ((flags & shape::kFaceXY) != 0) {
    CopyColumns(v, b, 0, 1);
  }
  guest::Call(ctx, sub_000327E0, {o});
  const Real angle = Fld(ctx, item + prim::kQuadAngle);
  struct Axis {
    uint16_t flag;
    char letter;
  };
  for (const Axis axis :
       {Axis{shape::kRotateX, 'x'}, Axis{shape::kRotateY, 'y'}, Axis{shape::kRotateZ, 'z'}}) {
    // The one angle serves each flagged axis, and the products build up as X, then Y, then Z. An
    // angle of zero leaves the identity, so the work is skipped.
    if ((flags & axis.flag) == 0 || angle == Fld(ctx, kZero)) continue;
    const Real radians = -angle * Fld(ctx, kAngleUnit);
    guest::Call(ctx, sub_000331E0,
                {r, static_cast<uint32_t>(axis.letter), guest::F(radians.f32())});
    guest::Call(ctx, sub_00032870, {o, r, o});
  }
  // The facing goes on the left, so the quad turns in its own plane axes before it is faced.
  // Neither factor carries a translation, which is why the column is written afterwards.
  guest::Call(ctx, sub_00032870, {b, o, o});
  for (const uint32_t column : {12u, 28u, 44u})
    guest::Write32(o + column, guest::Read32(p + column));
}

}  // namespace

void DrawTexturedQuad(X86Context& ctx, uint32_t item, uint32_t v) {
  BindItemTexture(ctx, item, prim::kQuadTexture, prim::kQuadBinding);
  const Locals m(ctx, kMatrixBytes);
  const uint32_t o = m.at(0);
  QuadTransform(ctx, item, v, o);
  guest::Call(ctx, sub_00035360, {o, 0});

  const Real width = Fld(ctx, item + prim::kQuadWidth), height = Fld(ctx, item + prim::kQuadHeight);
  // Without kCentred the position is the top left corner: the quad runs right to width and down to
  // -height.
  Real left = Fld(ctx, kZero), right = width, top = Fld(ctx, kZero), bottom = -height;
  if ((guest::Read16(item + prim::kQuadShape) & shape::kCentred) != 0) {
    // Right and bottom are derived from left and top, so the size stays exact to rounding. With
    // kHalf at 0.5, width 10 gives -5 and 5; top starts from -height, so centring needs
    // kHalfHeight at -0.5, where height 8 gives 4 and -4.
    left = (-width * Fld(ctx, kHalf)).Stored();
    right = (width + left).Stored();
    top = (-height * Fld(ctx, kHalfHeight)).Stored();
    bottom = (-height + top).Stored();
  }
  // Corners run top left, top right, bottom right, bottom left; the texture pairs below follow the
  // same order.
  const float xs[4] = {left.f32(), right.f32(), right.f32(), left.f32()};
  const float ys[4] = {top.f32(), top.f32(), bottom.f32(), bottom.f32()};

  float uv[8];
  const uint32_t record = guest::Read32(item + prim::kQuadUv);
  if (ScreenPlaced(item)) {
    ScreenProjector screen(ctx);
    for (int i = 0; i < 4; ++i) {
      float u, w;
      screen.Project(xs[i], ys[i], 0.0f, o, u, w);
      // Here the record is a single pair that scales the projected result; without a record the
      // screen position is used unscaled.
      uv[2 * i] = record != 0 ? (Real(ctx, u) * Fld(ctx, record)).f32() : u;
      uv[2 * i + 1] = record != 0 ? (Real(ctx, w) * Fld(ctx, record + 4)).f32() : w;
    }
  } else if ((guest::Read16(item + prim::kQuadShape) & shape::kUsePairs) != 0 && record != 0) {
    guest::ReadBytes(record, uv, sizeof uv);
  } else {
    // Also reached when kUsePairs is set but the record is null: the quad then shows the whole
    // texture.
    const float zero = guest::ReadF32(kZero), one = guest::ReadF32(kOne);
    const float corners[8] = {zero, zero, one, zero, one, one, zero, one};
    for (int i = 0; i < 8; ++i) uv[i] = corners[i];
  }
  const uint32_t colour = VertexColour(guest::Read32(item + prim::kQuadColour));
  Quad quad;
  for (int i = 0; i < 4; ++i) quad[i] = {xs[i], ys[i], 0.0f, colour, uv[2 * i], uv[2 * i + 1]};
  DrawQuad(ctx, quad);
}

void DrawStrip(X86Context& ctx, uint32_t item, uint32_t v, uint32_t kind) {
  const uint32_t count = guest::Read16(item + strip::kCount);
  if (!ScratchHolds(kind, count)) return;
  BindItemTexture(ctx, item, strip::kTexture, strip::kBinding);
  const Locals locals(ctx, 2 * kMatrixBytes + 16);
  const uint32_t m = locals.at(0), s = locals.at(kMatrixBytes), aim = locals.at(2 * kMatrixBytes);
  const uint32_t orientation = guest::Read32(item + strip::kOrientation);
  const uint32_t position = guest::Read32(item + strip::kPosition);
  // With neither pointer set, the points are already in the view's space of reference and the view
  // matrix is copied unchanged into m, so the code below can use m in both cases.
  if (orientation != 0 || position != 0) {
    guest::Call(ctx, sub_000327E0, {m});
    if (orientation != 0) {
      guest::Call(ctx, sub_000ABD50, {orientation, aim});
      guest::Call(ctx, sub_000AC2F0, {aim, m});
    }
    // Written after the orientation, which fills m and could otherwise overwrite the translation.
    if (position != 0) {
      for (uint32_t k = 0; k < 3; ++k)
        guest::Write32(m + 12 + 16 * k, guest::Read32(position + 4 * k));
    }
    guest::Call(ctx, sub_00032870, {v, m, m});
  } else {
    for (uint32_t i = 0; i < kMatrixBytes; i += 4) guest::Write32(m + i, guest::Read32(v + i));
  }
  guest::Call(ctx, sub_00035360, {m, 0});

  const uint16_t flags = guest::Read16(item + prim::kFlags);
  const uint32_t points = guest::Read32(item + strip::kPoints);
  const uint32_t colours = guest::Read32(item + strip::kColours);
  const uint32_t pairs = guest::Read32(item + strip::kUv);
  const bool one_colour = (flags & prim::kOneColour) != 0;
  const auto place = [&](uint32_t i, float u, float w) {
    const uint32_t p = points + 12 * i;
    PutVertex(i, {guest::ReadF32(p), guest::ReadF32(p + 4), guest::ReadF32(p + 8),
                  VertexColour(one_colour ? colours : guest::Read32(colours + 4 * i)), u, w});
  };
  if ((flags & prim::kOnePair) != 0) {
    uint32_t through = m;
    if (pairs != 0) {
      // Unlike the quad, which scales the projected result, the pair goes into a matrix s that
      // becomes m times s. Only the coordinates pass through it; the drawn points keep m.
      guest::Call(ctx, sub_00032DC0,
                  {s, guest::Read32(kOne), guest::Read32(pairs + 4), guest::Read32(pairs)});
      guest::Call(ctx, sub_00032870, {m, s, s});
      through = s;
    }
    ScreenProjector screen(ctx);
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t p = points + 12 * i;
      float u, w;
      screen.Project(guest::ReadF32(p), guest::ReadF32(p + 4), guest::ReadF32(p + 8), through, u,
                     w);
      place(i, u, w);
    }
  } else {
    for (uint32_t i = 0; i < count; ++i) {
      // An item without pairs gets (0, 0) at each vertex.
      place(i, pairs != 0 ? guest::ReadF32(pairs + 8 * i) : 0.0f,
            pairs != 0 ? guest::ReadF32(pairs + 8 * i + 4) : 0.0f);
    }
  }
  if (count != 0) DrawScratch(ctx, kind == kStrip ? kTriangleStrip : kTriangleFan, count);
}

// A fan from the centre to n + 1 rim points from the start angle on, the
// last on the first.
void DrawTexturedDisc(X86Context& ctx, uint32_t item, uint32_t v) {
  // The count is a byte, so n + 2 is at most 257. For n = 4 the centre is vertex 0 and the rim is
  // vertices 1 to 5; a colour array, and a pair array outside screen placement, needs n + 2
  // entries.
  const uint32_t n = guest::Read8(item + prim::kDiscCount);
  if (!ScratchHolds(kTexturedDisc, n + 2)) return;
  BindItemTexture(ctx, item, prim::kDiscTexture, prim::kDiscBinding);
  const Locals locals(ctx, kMatrixBytes);
  const uint32_t o = locals.at(0);
  FacingAt(ctx, v, item + prim::kDiscCentre, o);
  guest::Call(ctx, sub_00035360, {o, 0});

  const uint16_t flags = guest::Read16(item + prim::kFlags);
  const uint32_t colours = guest::Read32(item + prim::kDiscColours);
  const uint32_t pairs = guest::Read32(item + prim::kDiscUv);
  const auto colour = [&](uint32_t i) {
    return VertexColour((flags & prim::kOneColour) != 0 ? colours : guest::Read32(colours + 4 * i));
  };
  const auto pair = [&](uint32_t i, float& u, float& w) {
    u = pairs != 0 ? guest::ReadF32(pairs + 8 * i) : 0.0f;
    w = pairs != 0 ? guest::ReadF32(pairs + 8 * i + 4) : 0.0f;
  };
  const Real radius = Fld(ctx, item + prim::kDiscRadius);
  const Real step = (Fld(ctx, kFullTurn) / Real(ctx, n)).Stored();
  const bool screen_placed = (flags & prim::kOnePair) != 0;

  // Left empty for ordinary discs, which need neither projection nor viewport.
  std::optional<ScreenProjector> screen;
  if (screen_placed) screen.emplace(ctx);
  float u, w;
  if (screen_placed) {
    screen->Project(0.0f, 0.0f, 0.0f, o, u, w);
  } else {
    pair(0, u, w);
  }
  PutVertex(0, {0.0f, 0.0f, 0.0f, colour(0), u, w});
  // These radii shape only the ring that is projected for coordinates; the drawn rim keeps the
  // plain radius.
  Real su = radius, sv = radius;
  if (pairs != 0) {
    su = Fld(ctx, pairs) * radius;
    sv = Fld(ctx, pairs + 4) * radius;
  }
  // Two angles run side by side: a, from the start angle, places the rim, and b, from zero, places
  // the sampled ring. The start angle therefore turns the disc without turning what it samples.
  Real a = Fld(ctx, item + prim::kDiscStart), b = Fld(ctx, kZero);
  for (uint32_t i = 1; i <= n + 1; ++i) {
    const RimPoint p = Rim(ctx, SixteenBitAngle(ctx, a), radius, radius);
    if (screen_placed) {
      const RimPoint q = Rim(ctx, SixteenBitAngle(ctx, b), su, sv);
      screen->Project(q.x.f32(), q.y.f32(), 0.0f, o, u, w);
    } else {
      pair(i, u, w);
    }
    PutVertex(i, {p.x.f32(), p.y.f32(), 0.0f, colour(i), u, w});
    // Wrapped takes off one turn at most, which is enough after a single step from an angle below
    // a full turn.
    a = Wrapped(ctx, (a + step).Stored());
    b = Wrapped(ctx, (b + step).Stored());
  }
  DrawScratch(ctx, kTriangleFan, n + 2);
}

}  // namespace game::overlay::group_draw
