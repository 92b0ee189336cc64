// The sprite drawer: a camera-facing quad around the particle, turned by its
// own angle or by its motion on screen, or stretched back to its tail; a
// frame with a ParticleShape draws the shape's pieces instead of the quad.
#include "game/effects/effect_vertex_scratch.h"
#include "game/effects/particle_draw.h"
#include "game/render_device/locals.h"
#include "runtime/hle/crt/float_to_int.h"

namespace game::effects {

namespace {

namespace pf = particle;
namespace ds = draw_state;
namespace fl = draw_flags;

Vec3 Scale(const Vec3& a, Real s) {
  return maths::Scaled(a, s);
}
Real Length(const Vec3& a) {
  return Sqrt(maths::Dot(a, a));
}
// The first three components of a row of four floats.
Vec3 Row(const X86Context& ctx, uint32_t at) {
  return maths::LoadVec3(ctx, at);
}

// The vectors a and b are half diagonals, not edges. About the origin, a = (1, 1) and b = (1, -1)
// give (-1, -1), (-1, 1), (1, 1), (1, -1), a square of side 2 walked in order round its edge.
void Quad(X86Context& ctx, uint32_t p, uint32_t flags, const Vec3& at, const Vec3& tail,
          const Vec3& a, const Vec3& b, float w) {
  const bool textured = flags & fl::kTextured, stretched = flags & fl::kStretched;
  const VertexFormat f =
      stretched ? (textured ? kTexturedColoured : kColoured) : (textured ? kTexturedPlain : kPlain);
  VertexWriter v(VertexScratch(4 * f.stride));
  if (!v.ok()) return;
  uint32_t colour = 0, faded = 0;
  if (stretched) {
    Colour c = VertexColour(ctx, p);
    colour = PackColour(c);
    c[3] = ScaledAlpha(ctx, c[3], Fld(ctx, p + pf::kDrawParameter));
    faded = PackColour(c);
  }
  // Stretching moves corners 0 and 3, one whole edge, to the tail. With the same a and b, a
  // position at the origin and a tail at (0, -5), they land on (-1, -6) and (1, -6), and these two
  // take the faded colour below.
  const Vec3 corners[4] = {Sub(stretched ? tail : at, a), Sub(at, b), Add(at, a),
                           Add(stretched ? tail : at, b)};
  for (uint32_t k = 0; k < 4; ++k) {
    v.P(corners[k], w);
    if (stretched) v.W(k == 0 || k == 3 ? faded : colour);
    if (textured) v.Uv(UvPair(flags, k));
  }
  UseFormat(ctx, f);
  DrawScratch(ctx, kQuadList, 4, f.stride);
}

// Here a and b are half width and half height, unlike in Quad. A shape is a count word followed by
// its pieces; each piece has a four-byte header, with the code in byte 0 and the vertex count in
// byte 1, then two floats per vertex.
void Shape(X86Context& ctx, uint32_t p, uint32_t flags, const Vec3& at, const Vec3& tail,
           const Vec3& a, Vec3 b, float w, uint32_t shape, Real guard) {
  const bool textured = flags & fl::kTextured, stretched = flags & fl::kStretched;
  const Real one = Fld(ctx, kThreshold), h = Fld(ctx, kMidpoint), full = Fld(ctx, kByteCeiling);
  const Real two = Real(ctx, 2.0);
  Real grade = Zero(ctx);
  Colour c{};
  if (stretched) {
    const Real length = Length(b);
    // A b shorter than the guard is left as it is, which avoids dividing by a length near zero.
    // Otherwise b grows to the distance travelled but never shrinks: length 2 and distance 6 give
    // r = 3, while distance 1 is raised to the lower bound.
    if (length >= guard) {
      Real r = Length(Sub(at, tail)) / length;
      if (r < one) r = one;
      b = Scale(b, r);
    }
    // Alpha falls along y and replaces the particle's own. If one is 1 and full is 255, a draw
    // parameter of 0.25 gives a grade of 191.25, so alpha is 255 at y = 0 and 63 at y = 1.
    grade = (one - Fld(ctx, p + pf::kDrawParameter)) * full;
    c = VertexColour(ctx, p);
  }
  const VertexFormat f =
      stretched ? (textured ? kTexturedColoured : kColoured) : (textured ? kTexturedPlain : kPlain);
  const uint32_t pieces = guest::Read32(shape);
  uint32_t piece = shape + 4;
  for (uint32_t i = 0; i < pieces; ++i) {
    const uint32_t code = guest::Read8(piece), n = guest::Read8(piece + 1);
    UseFormat(ctx, f);
    VertexWriter v(VertexScratch(uint64_t{n} * f.stride));
    for (uint32_t k = 0; v.ok() && k < n; ++k) {
      const Real x = Fld(ctx, piece + 4 + 8 * k), y = Fld(ctx, piece + 8 + 8 * k);
      // Recentres the stored coordinates on the particle: with h at 0.5, an x of 0, 0.5 or 1
      // becomes -1, 0 or 1.
      const Real sx = (x - h) * two, sy = (y - h) * two;
      v.P(Add(Add(at, Scale(a, sx)), Scale(b, sy)), w);
      if (stretched) {
        const int32_t alpha =
            static_cast<int32_t>(crt::TruncateToInt(ctx, (full - y * grade).value()));
        // A y outside the 0 to 1 range can push alpha past a byte, and the bare cast would wrap,
        // turning 256 into 0.
        c[3] = static_cast<uint8_t>(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha);
        v.W(PackColour(c));
      }
      if (textured)
        v.F((flags & fl::kMirrorU) ? one - x : x).F((flags & fl::kMirrorV) ? one - y : y);
    }
    // The code is both the primitive type given to the draw and the index of an eight-byte entry
    // whose two words add up to the vertex count.
    const uint32_t counts = kShapeCounts + 8 * code;
    DrawScratch(ctx, code, guest::Read32(counts) + guest::Read32(counts + 4), f.stride);
    // Steps over the header and n coordinate pairs, so a piece of three vertices takes 28 bytes.
    piece += 4 + 8 * n;
  }
}

// The angle of the particle's motion on screen, from the screen rows.
Real MotionAngle(const X86Context& ctx, uint32_t p, const Vec3& at, const Vec3& tail) {
  const Real zero = Zero(ctx);
  const Vec3 x = Row(ctx, ds::kScreenRowX), y = Row(ctx, ds::kScreenRowY);
  const Real x3 = Fld(ctx, ds::kScreenRowX + 12), y3 = Fld(ctx, ds::kScreenRowY + 12);
  Real dx = zero, dy = zero;
  // A zero first word means perspective, as in the walk's set-up. Each end is then divided by its
  // own depth before the difference is taken, because the two may lie at different depths. In the
  // other case there is no division and the row offsets cancel, so the direction alone is enough.
  if (Fld(ctx, ds::kProjection) == zero) {
    const Vec3 v2 = Row(ctx, ds::kView + 32);
    const Real v23 = Fld(ctx, ds::kView + 44), q = Fld(ctx, kProjectionNumerator);
    const Real zh = q / (maths::Dot(v2, at) + v23), zt = q / (maths::Dot(v2, tail) + v23);
    dx = (maths::Dot(x, at) + x3) * zh - (maths::Dot(x, tail) + x3) * zt;
    dy = (maths::Dot(y, at) + y3) * zh - (maths::Dot(y, tail) + y3) * zt;
  } else {
    const Vec3 delta = (guest::Read32(p + pf::kFlags) & fl::kOrbit)
                           ? Sub(at, tail)
                           : maths::LoadVec3(ctx, p + pf::kVelocity);
    dx = maths::Dot(x, delta);
    dy = maths::Dot(y, delta);
  }
  // The angle is measured from the screen's y axis, so a dy near zero means a quarter turn whose
  // sign follows dx. A particle that does not move on screen gets +1.5707964, not 0.
  if (maths::Abs(dy) < Fld(ctx, kSmallRho)) return Real(ctx, dx < zero ? -1.5707964f : 1.5707964f);
  return Atan2(ctx, dx, dy);
}

// A about B's normal: both axes turned by θ about A × B.
void Turn(X86Context& ctx, Vec3& a, Vec3& b, Real theta) {
  render_device::Locals room(ctx, 64);
  const uint32_t matrix = room.at(), axis = room.at(48);
  maths::StoreVec3(axis, maths::Cross(a, b));
  guest::Call(ctx, sub_00032C80, {matrix, axis, guest::F(theta.f32())});
  const maths::Matrix34 r(ctx, matrix);
  const auto apply = [&](const Vec3& v) -> Vec3 {
    // Only the 3 by 3 part is applied; elements 3, 7 and 11 are left out because a and b are
    // directions and must not be moved.
    return {r[0] * v.x + r[1] * v.y + r[2] * v.z, r[4] * v.x + r[5] * v.y + r[6] * v.z,
            r[8] * v.x + r[9] * v.y + r[10] * v.z};
  };
  a = apply(a);
  b = apply(b);
}

}  // namespace

// The caller has to build a and b for the branch that will run: half diagonals when shape is 0,
// half width and half height otherwise.
void DrawSprite(X86Context& ctx, uint32_t p, const Vec3& at, const Vec3& tail, const Vec3& a,
                Vec3 b, float w, uint32_t shape, Real guard) {
  const uint32_t flags = guest::Read32(p + pf::kFlags);
  if (shape != 0)
    Shape(ctx, p, flags, at, tail, a, b, w, shape, guard);
  else
    Quad(ctx, p, flags, at, tail, a, b, w);
}

}  // namespace game::effects

using namespace game::effects;

// Depends on the camera matrix, diagonals and screen rows that the walk's set-up stores in guest
// memory, so it must run after that set-up.
GUEST_FUNCTION(0002CB80) {
  namespace pf = particle;
  namespace ds = draw_state;
  const uint32_t p = guest::Arg(ctx, 0), shape = guest::Arg(ctx, 1);
  const uint32_t flags = guest::Read32(p + pf::kFlags);
  const Real s = Fld(ctx, p + pf::kScalarA);
  const Vec3 at = maths::LoadVec3(ctx, p + pf::kPosition);
  // With a shape, the camera's right and down; without, the diagonals.
  const maths::Matrix34 w(ctx, ds::kCamera);
  const Vec3 d1 = {Fld(ctx, ds::kDiagonal1[0]), Fld(ctx, ds::kDiagonal1[1]),
                   Fld(ctx, ds::kDiagonal1[2])};
  const Vec3 d2 = {Fld(ctx, ds::kDiagonal2[0]), Fld(ctx, ds::kDiagonal2[1]),
                   Fld(ctx, ds::kDiagonal2[2])};
  // The diagonals are the sum and difference of two camera axes. For axes (1, 0) and (0, 1) and s
  // = 2, a is (2, 2) and b is (2, -2), which makes a quad of side 4, the same extent a shape
  // covers with its half axes of length 2.
  Vec3 a = shape != 0 ? Vec3{s * w[0], s * w[4], s * w[8]} : Vec3{s * d1.x, s * d1.y, s * d1.z};
  Vec3 b = shape != 0 ? Vec3{-s * w[1], -s * w[5], -s * w[9]} : Vec3{s * d2.x, s * d2.y, s * d2.z};
  const bool moving = flags & (draw_flags::kStretched | draw_flags::kMotionAngle);
  const Vec3 tail = moving ? Tail(ctx, p) : at;
  Real theta = Fld(ctx, p + pf::kScalarB);
  // The motion angle replaces the particle's own angle when it is only stretched, and is added to
  // it under the motion flag: motion 0.5 and own angle 0.2 give 0.5 or 0.7.
  if (moving) {
    theta = MotionAngle(ctx, p, at, tail);
    if (flags & draw_flags::kMotionAngle) theta = theta + Fld(ctx, p + pf::kScalarB);
  }
  // Angles within the threshold on either side of zero skip the rotation matrix and its guest
  // call.
  if (maths::Abs(theta) > Real(ctx, guest::ReadF64(kTurnThreshold))) Turn(ctx, a, b, theta);
  UseMatrixSlot(kWorldSlot);
  DrawSprite(ctx, p, at, tail, a, b, 0.0f, shape, Fld(ctx, kSmallRho));
  guest::Return(ctx);
}
