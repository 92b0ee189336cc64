// Capsules against boxes, taken as line segments: the contact is the world
// point where the segment passes through an enabled face, with depth 1.0.
// A capsule of radius zero is a bare line, whose tests are looser.
#include <optional>

#include "game/maths/constants.h"
#include "game/model/collision/shape_maths.h"
#include "game/model/collision/shape_records.h"
#include "runtime/cpu/guest_call.h"

using namespace game::model::collision;
using maths::Fld;
using maths::LoadVec3;
using maths::StoreVec3;

namespace {

enum AxisName { kX, kY, kZ };

Real Along(const Vec3& v, int axis) {
  return axis == kX ? v.x : axis == kY ? v.y : v.z;
}

// The faces in the order the tests visit them.
struct Face {
  uint32_t enable;
  int axis;
  bool is_max;
};
constexpr Face kFaces[] = {{kMinY, kY, false}, {kMaxY, kY, true},  {kMinZ, kZ, false},
                           {kMaxZ, kZ, true},  {kMinX, kX, false}, {kMaxX, kX, true}};

struct Placed {
  Vec3 p0, p1, lo, hi;
  uint32_t flags;
  bool bare;
};

Real Plane(const Placed& s, const Face& f) {
  return Along(f.is_max ? s.hi : s.lo, f.axis);
}

// The point where the segment's line meets the face's plane, when it lies
// on the face (bounds included). A segment parallel to the plane never does.
std::optional<Vec3> Crossing(const Placed& s, const Face& f) {
  const Real plane = Plane(s, f);
  const Real t = (plane - Along(s.p0, f.axis)) / (Along(s.p1, f.axis) - Along(s.p0, f.axis));
  Real c[3] = {s.p0.x, s.p0.y, s.p0.z};
  for (int axis = kX; axis <= kZ; ++axis) {
    if (axis == f.axis) {
      c[axis] = plane;
      continue;
    }
    c[axis] = Along(s.p0, axis) + t * (Along(s.p1, axis) - Along(s.p0, axis));
    if (!(Along(s.lo, axis) <= c[axis] && c[axis] <= Along(s.hi, axis))) return std::nullopt;
  }
  return Vec3{c[0], c[1], c[2]};
}

// Endpoints beyond a face (outside the box across its plane, the plane
// included) and endpoints on its inner side.
int Beyond(const Placed& s, const Face& f) {
  const Real plane = Plane(s, f);
  auto out = [&](const Vec3& p) {
    return f.is_max ? Along(p, f.axis) >= plane : Along(p, f.axis) <= plane;
  };
  return out(s.p0) + out(s.p1);
}
int Within(const Placed& s, const Face& f) {
  const Real plane = Plane(s, f);
  auto in = [&](const Vec3& p) {
    return f.is_max ? Along(p, f.axis) <= plane : Along(p, f.axis) >= plane;
  };
  return in(s.p0) + in(s.p1);
}

// The segment in the box's frame; nothing for a box without an inverse.
std::optional<Placed> Place(X86Context& ctx, uint32_t capsule, uint32_t box) {
  const Segment seg = CapsulePoints(ctx, capsule);
  const BoxFrame frame(ctx, box);
  if (!frame.usable()) return std::nullopt;
  return Placed{maths::Stored(frame.In(seg.p0)),
                maths::Stored(frame.In(seg.p1)),
                LoadVec3(ctx, box + kShapeFirst),
                LoadVec3(ctx, box + kShapeSecond),
                Flags(box),
                Fld(ctx, capsule + kShapeRadius) == Fld(ctx, maths::kZero)};
}

// The contact: the point carried into the world, the face field, depth 1.0.
uint32_t Report(X86Context& ctx, uint32_t box, uint32_t out, uint32_t faces) {
  const uint32_t m = guest::Read32(box + kShapeMatrix);
  if (m != 0) StoreVec3(out, Transform(ctx, m, LoadVec3(ctx, out)));
  guest::Write32(box, faces | (Flags(box) & kKeptBesideFaces));
  guest::WriteF32(out + 12, 1.0f);
  return 1;
}

uint32_t SolidBox(X86Context& ctx, uint32_t capsule, uint32_t box, uint32_t out) {
  const std::optional<Placed> placed = Place(ctx, capsule, box);
  if (!placed) return 0;
  const Placed& s = *placed;
  int beyond[6] = {};
  if (!s.bare) {
    for (int i = 0; i < 6; ++i) {
      beyond[i] = Beyond(s, kFaces[i]);
      if (beyond[i] == 2) return 0;
    }
  }
  uint32_t faces = 0;
  bool pending = false;
  for (int i = 0; i < 6; ++i) {
    const Face& f = kFaces[i];
    if (!(s.flags & f.enable)) continue;
    const std::optional<Vec3> at = Crossing(s, f);
    if (!at) continue;
    if (s.bare || beyond[i] != 0) {
      StoreVec3(out, *at);
      faces |= Hit(f.enable);
    } else {
      pending = true;
    }
  }
  if (faces == 0 && (s.bare || !pending)) return 0;
  return Report(ctx, box, out, faces);
}

uint32_t BoxInterior(X86Context& ctx, uint32_t capsule, uint32_t box, uint32_t out) {
  const std::optional<Placed> placed = Place(ctx, capsule, box);
  if (!placed) return 0;
  const Placed& s = *placed;
  uint32_t faces = 0;
  bool outside = false;
  for (const Face& f : kFaces) {
    if (!(s.flags & f.enable)) continue;
    if (!s.bare) {
      const int within = Within(s, f);
      if (within == 0) outside = true;
      if (within != 1) continue;
    }
    if (const std::optional<Vec3> at = Crossing(s, f)) {
      StoreVec3(out, *at);
      faces |= Hit(f.enable);
    }
  }
  if (!s.bare && faces == 0 && !outside) return 0;
  return Report(ctx, box, out, faces);
}

}  // namespace

GUEST_FUNCTION(00071140) {
  ctx.eax = SolidBox(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2));
  guest::Return(ctx);
}

GUEST_FUNCTION(00071890) {
  ctx.eax = BoxInterior(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2));
  guest::Return(ctx);
}
