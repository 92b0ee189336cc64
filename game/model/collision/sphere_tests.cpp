// Sphere against sphere and capsule against sphere. The contact vector
// points from the second shape toward the first and is not normalised; its
// length is the distance between the two test points.
#include "game/maths/constants.h"
#include "game/model/collision/shape_maths.h"
#include "game/model/collision/shape_records.h"
#include "runtime/cpu/guest_call.h"

using namespace game::model::collision;
using maths::Fld;
using maths::StoreVec3;

namespace {

void Contact(uint32_t out, Real depth) {
  maths::Fstp(out + 12, depth);
}

// The capsule test on placed points: 1 on contact.
uint32_t CapsuleSphere(X86Context& ctx, const Segment& s, const Vec3& q, Real reach, uint32_t out) {
  // An end within reach reports its own contact.
  auto end = [&](const Vec3& p, const Vec3& to_q) {
    const Real e = Length(ctx, to_q);
    if (!(e <= reach)) return false;
    StoreVec3(out, Sub(p, q));
    Contact(out, reach - e);
    return true;
  };
  if (end(s.p1, maths::Stored(Sub(q, s.p1)))) return 1;
  const Vec3 d = maths::Stored(Sub(s.p1, s.p0));
  const Vec3 u = maths::Stored(Sub(q, s.p0));
  if (end(s.p0, u)) return 1;
  const Real zero = Fld(ctx, maths::kZero);
  if (d.x == zero && d.y == zero && d.z == zero) return 0;
  const Real t = maths::Dot(d, u);
  const Real l2 = LengthSquared(ctx, d);
  if (!(zero < t && t < l2)) return 0;
  const Real k = t / l2;
  const Vec3 x{s.p0.x + k * d.x, s.p0.y + k * d.y, s.p0.z + k * d.z};
  const Vec3 v = maths::Stored(Sub(x, q));
  StoreVec3(out, v);
  const Real dist = Length(ctx, v);
  if (!(dist <= reach)) return 0;
  Contact(out, reach - dist);
  return 1;
}

}  // namespace

GUEST_FUNCTION(00070010) {
  const uint32_t a = guest::Arg(ctx, 0), b = guest::Arg(ctx, 1), out = guest::Arg(ctx, 2);
  const Vec3 ca = Centre(ctx, a), cb = Centre(ctx, b);
  const Real reach = Radius(ctx, a) + Radius(ctx, b);
  const Vec3 v = maths::Stored(Sub(ca, cb));
  StoreVec3(out, v);
  const Real d = Length(ctx, v);
  ctx.eax = 0;
  if (d <= reach) {
    Contact(out, reach - d);
    ctx.eax = 1;
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00070C80) {
  const uint32_t c = guest::Arg(ctx, 0), s = guest::Arg(ctx, 1), out = guest::Arg(ctx, 2);
  const Real reach = Radius(ctx, c) + Radius(ctx, s);
  const Segment seg = CapsulePoints(ctx, c);
  const Vec3 q = Centre(ctx, s);
  ctx.eax = CapsuleSphere(ctx, seg, q, reach, out);
  guest::Return(ctx);
}
