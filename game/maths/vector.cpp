// The game's Vector3 routines. Every one reads its inputs before it writes
// its output, so an output may be the same memory as an input.
#include "game/maths/constants.h"
#include "game/maths/guest_floats.h"
#include "game/maths/normalise.h"
#include "runtime/cpu/guest_function.h"

namespace maths {

bool Normalise(const X86Context& ctx, Vec3& v) {
  const Real q = Dot(v, v);
  if (q == Fld(ctx, kZero)) return false;
  const Real r = Fld(ctx, kUnit) / Sqrt(q);
  v = {v.x * r, v.y * r, v.z * r};
  return true;
}

namespace {

Vec3 Arg3(const X86Context& ctx, int i) {
  return LoadVec3(ctx, guest::Arg(ctx, i));
}

Vec3 Difference(const X86Context& ctx) {
  const Vec3 a = Arg3(ctx, 0), b = Arg3(ctx, 1);
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

}  // namespace
}  // namespace maths

using namespace maths;

// Point transform (m, p, out): out = R·p + t.
GUEST_FUNCTION(000336C0) {
  const Matrix34 m(ctx, guest::Arg(ctx, 0));
  const Vec3 p = Arg3(ctx, 1);
  StoreVec3(guest::Arg(ctx, 2), {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3],
                                 m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                                 m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]});
  guest::Return(ctx);
}

// Direction transform (m, d, out): out = R·d.
GUEST_FUNCTION(00033730) {
  const Matrix34 m(ctx, guest::Arg(ctx, 0));
  const Vec3 d = Arg3(ctx, 1);
  StoreVec3(guest::Arg(ctx, 2),
            {m[0] * d.x + m[1] * d.y + m[2] * d.z, m[4] * d.x + m[5] * d.y + m[6] * d.z,
             m[8] * d.x + m[9] * d.y + m[10] * d.z});
  guest::Return(ctx);
}

// (a, b, out): out = a + b.
GUEST_FUNCTION(000337A0) {
  const Vec3 a = Arg3(ctx, 0), b = Arg3(ctx, 1);
  StoreVec3(guest::Arg(ctx, 2), {a.x + b.x, a.y + b.y, a.z + b.z});
  guest::Return(ctx);
}

// (a, b, out): out = a - b.
GUEST_FUNCTION(000337D0) {
  StoreVec3(guest::Arg(ctx, 2), Difference(ctx));
  guest::Return(ctx);
}

// (v, out, s): out = s·v.
GUEST_FUNCTION(00033800) {
  const Vec3 v = Arg3(ctx, 0);
  const Real s = FloatArg(ctx, 2);
  StoreVec3(guest::Arg(ctx, 1), {v.x * s, v.y * s, v.z * s});
  guest::Return(ctx);
}

// Normalise (src, dst); dst is not written for a zero-length source.
GUEST_FUNCTION(00033830) {
  Vec3 v = Arg3(ctx, 0);
  if (Normalise(ctx, v)) StoreVec3(guest::Arg(ctx, 1), v);
  guest::Return(ctx);
}

// Squared length (v), on the x87 stack.
GUEST_FUNCTION(00033890) {
  const Vec3 v = Arg3(ctx, 0);
  x87::Push(ctx, Dot(v, v).value());
  guest::Return(ctx);
}

// Length (v), on the x87 stack.
GUEST_FUNCTION(000338C0) {
  const Vec3 v = Arg3(ctx, 0);
  x87::Push(ctx, Sqrt(Dot(v, v)).value());
  guest::Return(ctx);
}

// Cross product (a, b, out): out = a × b.
GUEST_FUNCTION(00033900) {
  StoreVec3(guest::Arg(ctx, 2), Cross(Arg3(ctx, 0), Arg3(ctx, 1)));
  guest::Return(ctx);
}

// Squared distance (a, b), on the x87 stack.
GUEST_FUNCTION(00033940) {
  const Vec3 d = Difference(ctx);
  x87::Push(ctx, Dot(d, d).value());
  guest::Return(ctx);
}

// Distance (a, b), on the x87 stack.
GUEST_FUNCTION(00033980) {
  const Vec3 d = Difference(ctx);
  x87::Push(ctx, Sqrt(Dot(d, d)).value());
  guest::Return(ctx);
}
