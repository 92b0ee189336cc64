// A matrix back into Euler angles (the convention of the builders) and into
// the scale of its columns.
#include "game/maths/guest_floats.h"
#include "game/scene/float_evaluator.h"
#include "game/scene/matrix_builders.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/x87.h"
#include "runtime/hle/crt/maths.h"

using namespace maths;
using namespace game::scene;

namespace {

Real ClampedAsin(X86Context& ctx, Real x) {
  if (x >= Fld(ctx, kUnit)) return Fld(ctx, kAsinHighResult);
  if (x <= Fld(ctx, kAsinLow)) return Fld(ctx, kAsinLowResult);
  x87::Push(ctx, x.value());
  guest::Call(ctx, sub_000E3864);
  return Real(ctx, x87::Pop(ctx));
}

Real Atan2(X86Context& ctx, Real y, Real x) {
  guest::Call(ctx, sub_00012260, {guest::F(y.f32()), guest::F(x.f32())});
  return Real(ctx, x87::Pop(ctx));
}

Vec3 Column(const Matrix34& m, int c) {
  return {m[c], m[4 + c], m[8 + c]};
}

}  // namespace

// (float x) -> ST(0): arc sine, clamped at the ends of its domain.
GUEST_FUNCTION(0001BEB0) {
  const Real r = ClampedAsin(ctx, FloatArg(ctx, 0));
  x87::Push(ctx, r.value());
  guest::Return(ctx);
}

// (m, out angles): Euler angles of m, whatever its scale; (0, 0, 0) for a
// degenerate column.
GUEST_FUNCTION(0001BEF0) {
  const Matrix34 m(ctx, guest::Arg(ctx, 0));
  const uint32_t out = guest::Arg(ctx, 1);
  const Real small = Fld(ctx, kSmall);
  const Real lx = Sqrt(Dot(Column(m, 0), Column(m, 0))).Stored();
  const Real ly = Sqrt(Dot(Column(m, 1), Column(m, 1))).Stored();
  const Real lz = Sqrt(Dot(Column(m, 2), Column(m, 2))).Stored();
  if (lx < small || ly < small || lz < small) {
    const Real zero(ctx, 0.0);
    StoreVec3(out, {zero, zero, zero});
    return guest::Return(ctx);
  }
  const Real y(ctx, guest::CallFloat(ctx, sub_0001BEB0, {guest::F((-m[8] / lx).f32())}));
  Fstp(out + 4, y);
  if (Cos(Real(ctx, y.f32())) < small) {
    Fstp(out, Atan2(ctx, m[1], m[5]));
    guest::WriteF32(out + 8, 0.0f);
  } else {
    Fstp(out, Atan2(ctx, (m[9] / ly).Stored(), (m[10] / lz).Stored()));
    Fstp(out + 8, Atan2(ctx, m[4], m[0]));
  }
  guest::Return(ctx);
}

// (m, out scale): Gram-Schmidt on copies of the columns; a mirrored matrix
// gets every component times the image's mirror factor.
GUEST_FUNCTION(0001C030) {
  const Matrix34 m(ctx, guest::Arg(ctx, 0));
  const uint32_t out = guest::Arg(ctx, 1);
  const auto unit = [&](const Vec3& v, Real len) {
    return Stored(Vec3{v.x / len, v.y / len, v.z / len});
  };
  const auto minus = [](const Vec3& v, const Vec3& u, Real d) {
    return Vec3{v.x - u.x * d, v.y - u.y * d, v.z - u.z * d};
  };
  const Vec3 c0 = Column(m, 0), c1 = Column(m, 1), c2 = Column(m, 2);
  const Real sx = Sqrt(Dot(c0, c0)).Stored();
  const Vec3 u0 = unit(c0, sx);
  const Vec3 c1p = Stored(minus(c1, u0, Dot(c1, u0)));
  const Real sy = Sqrt(Dot(c1p, c1p)).Stored();
  const Vec3 u1 = unit(c1p, sy);
  const Vec3 c2a = Stored(minus(c2, u0, Dot(c2, u0)));
  const Vec3 c2p = Stored(minus(c2a, u1, Dot(c2a, u1)));
  const Real sz = Sqrt(Dot(c2p, c2p)).Stored();
  const Vec3 u2 = unit(c2p, sz);
  Vec3 s{sx, sy, sz};
  if (Dot(Cross(u0, u1), u2) < Real(ctx, guest::ReadF64(kMirrorThreshold))) {
    const Real f(ctx, guest::ReadF64(kMirrorFactor));
    s = {sx * f, sy * f, sz * f};
  }
  StoreVec3(out, s);
  guest::Return(ctx);
}
