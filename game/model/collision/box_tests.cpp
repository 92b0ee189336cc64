// Spheres against solid boxes and against box interiors. Both work in the
// box's frame, record the face that decided the contact in the box's flags
// and write a unit push normal for the sphere, rotated into the world.
#include <optional>

#include "game/camera/camera.h"
#include "game/maths/constants.h"
#include "game/model/collision/shape_maths.h"
#include "game/model/collision/shape_records.h"
#include "game/render_device/locals.h"
#include "runtime/cpu/guest_call.h"

using namespace game::model::collision;
using maths::Fld;
using maths::LoadVec3;
using maths::StoreVec3;

namespace {

constexpr double kLargest = 3.4028234663852886e38;  // the largest float

// A face the decision settled on, its distance and the normal it gives.
struct Decision {
  explicit Decision(const X86Context& ctx)
      : best(ctx, kLargest), n{Zero(ctx), Zero(ctx), Zero(ctx)} {}
  uint32_t face = 0;
  Real best;
  Vec3 n;
};

void Report(X86Context& ctx, uint32_t box, uint32_t out, const Decision& d, Real r) {
  guest::Write32(box, d.face | (Flags(box) & kKeptBesideFaces));
  const uint32_t m = guest::Read32(box + kShapeMatrix);
  StoreVec3(out, m != 0 ? Rotate(ctx, m, d.n) : d.n);
  maths::Fstp(out + 12, r - d.best);
}

Vec3 Normal(const X86Context& ctx, const float (&n)[3]) {
  return {Real(ctx, n[0]), Real(ctx, n[1]), Real(ctx, n[2])};
}

// Inside a solid box (or a point sphere in it): the push leaves through the
// enabled face farthest from the centre, among the faces whose box is not
// flat on the two other axes. False when no face qualifies.
bool FarthestFace(const X86Context& ctx, const Vec3& c, const Vec3& lo, const Vec3& hi,
                  uint32_t flags, Decision& d) {
  const Vec3 dmin = Sub(lo, c), dmax = Sub(c, hi);
  const bool x_wide = !(lo.x == hi.x), y_wide = !(lo.y == hi.y), z_wide = !(lo.z == hi.z);
  d.best = Real(ctx, kLargest);
  d.face = 0;
  auto take = [&](bool group, uint32_t enable, Real v, bool compare, const float(&n)[3]) {
    if (!group || !(flags & enable) || (compare && !(v < d.best))) return;
    d.best = v;
    d.face = Hit(enable);
    d.n = Normal(ctx, n);
  };
  take(x_wide && z_wide, kMinY, dmin.y, false, {0, -1, 0});
  take(x_wide && z_wide, kMaxY, dmax.y, true, {0, 1, 0});
  take(x_wide && y_wide, kMinZ, dmin.z, true, {0, 0, -1});
  take(x_wide && y_wide, kMaxZ, dmax.z, true, {0, 0, 1});
  take(y_wide && z_wide, kMinX, dmin.x, true, {-1, 0, 0});
  take(y_wide && z_wide, kMaxX, dmax.x, true, {1, 0, 0});
  return d.face != 0;
}

// One axis of the solid-box test: false when the sphere is out of reach.
struct Axis {
  Real c, lo, hi;
  uint32_t min_face, max_face;
  bool early;  // the min face rejects a centre beyond reach
  bool wide;   // the box is not flat on the two other axes
};

bool Closest(const Axis& a, uint32_t flags, Real r, Real& p, Real& q, uint32_t& f, int& inside,
             const Real zero) {
  const bool min_on = flags & a.min_face, max_on = flags & a.max_face;
  if (min_on && a.early && a.c <= a.lo - r) return false;
  if (min_on && a.c < a.lo) {
    p = a.lo;
    q = a.c;
    if (a.wide) f |= Hit(a.min_face);
    return true;
  }
  if (max_on) {
    if (a.c >= a.hi + r) return false;
    if (!(a.c <= a.hi)) {
      p = a.hi;
      q = a.c;
      if (a.wide) f |= Hit(a.max_face);
      return true;
    }
  }
  p = q = zero;
  ++inside;
  return true;
}

// The sphere in the box's frame: radius, centre, the box's corners and flags.
struct Placed {
  Real r;
  Vec3 c, lo, hi;
  uint32_t flags;
};

std::optional<Placed> Place(X86Context& ctx, uint32_t sphere, uint32_t box) {
  const Real r = Radius(ctx, sphere);
  const Vec3 world = Centre(ctx, sphere);
  const BoxFrame frame(ctx, box);
  if (!frame.usable()) return std::nullopt;
  return Placed{r, maths::Stored(frame.In(world)), LoadVec3(ctx, box + kShapeFirst),
                LoadVec3(ctx, box + kShapeSecond), Flags(box)};
}

uint32_t SolidBox(X86Context& ctx, uint32_t sphere, uint32_t box, uint32_t out) {
  const std::optional<Placed> placed = Place(ctx, sphere, box);
  if (!placed) return 0;
  const auto& [r, c, lo, hi, flags] = *placed;
  Decision d(ctx);
  if (Flags(sphere) & kPoint) {
    const bool within = (!(flags & kMinY) || c.y >= lo.y) && (!(flags & kMaxY) || c.y <= hi.y) &&
                        (!(flags & kMinZ) || c.z >= lo.z) && (!(flags & kMaxZ) || c.z <= hi.z) &&
                        (!(flags & kMinX) || c.x >= lo.x) && (!(flags & kMaxX) || c.x <= hi.x);
    if (!within || !FarthestFace(ctx, c, lo, hi, flags, d)) return 0;
    Report(ctx, box, out, d, r);
    return 1;
  }
  const Real zero = Zero(ctx);
  Vec3 p{zero, zero, zero}, q{zero, zero, zero};
  uint32_t f = 0;
  int inside = 0;
  const bool x_wide = !(lo.x == hi.x), y_wide = !(lo.y == hi.y), z_wide = !(lo.z == hi.z);
  if (!Closest({c.x, lo.x, hi.x, kMinX, kMaxX, true, y_wide && z_wide}, flags, r, p.x, q.x, f,
               inside, zero) ||
      !Closest({c.y, lo.y, hi.y, kMinY, kMaxY, true, x_wide && z_wide}, flags, r, p.y, q.y, f,
               inside, zero) ||
      !Closest({c.z, lo.z, hi.z, kMinZ, kMaxZ, false, x_wide && y_wide}, flags, r, p.z, q.z, f,
               inside, zero)) {
    return 0;
  }
  const Vec3 v = maths::Stored(Sub(q, p));
  const Real dist = Length(ctx, v);
  if (!(dist < r)) return 0;
  if (inside < 3) {
    d.face = f ^ ((flags << kFaceShift) & kFaceField);
    game::render_device::Locals room(ctx, 32);
    StoreVec3(room.at(), c);  // the normal's place holds the centre until it is written
    StoreVec3(room.at(16), v);
    guest::Call(ctx, sub_0003C400, {room.at(), room.at(16)});
    d.n = LoadVec3(ctx, room.at());
    d.best = dist;
  } else if (!FarthestFace(ctx, c, lo, hi, flags, d)) {
    return 0;
  }
  Report(ctx, box, out, d, r);
  return 1;
}

uint32_t BoxInterior(X86Context& ctx, uint32_t sphere, uint32_t box, uint32_t out) {
  const std::optional<Placed> placed = Place(ctx, sphere, box);
  if (!placed) return 0;
  const auto& [r, c, lo, hi, flags] = *placed;
  const struct {
    uint32_t enable;
    Real distance;
    float n[3];
  } walls[] = {
      {kMinY, c.y - lo.y, {0, 1, 0}}, {kMaxY, hi.y - c.y, {0, -1, 0}},
      {kMinZ, c.z - lo.z, {0, 0, 1}}, {kMaxZ, hi.z - c.z, {0, 0, -1}},
      {kMinX, c.x - lo.x, {1, 0, 0}}, {kMaxX, hi.x - c.x, {-1, 0, 0}},
  };
  Decision d(ctx);
  for (const auto& w : walls) {
    if (!(flags & w.enable) || (d.face != 0 && !(w.distance < d.best))) continue;
    d.best = w.distance;
    d.face = Hit(w.enable);
    d.n = Normal(ctx, w.n);
  }
  if (d.face == 0 || !(d.best < r)) return 0;
  Report(ctx, box, out, d, r);
  return 1;
}

}  // namespace

GUEST_FUNCTION(000701D0) {
  ctx.eax = SolidBox(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2));
  guest::Return(ctx);
}

GUEST_FUNCTION(00070990) {
  ctx.eax = BoxInterior(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2));
  guest::Return(ctx);
}
