// Shape outlines over the scene, through the overlay's primitive items: a
// sphere for a sphere, a line with a sphere at each end for a capsule, a box
// for either box kind.
#include "game/maths/constants.h"
#include "game/model/collision/shape_maths.h"
#include "game/model/collision/shape_records.h"
#include "game/overlay/overlay.h"
#include "game/render_device/locals.h"
#include "runtime/cpu/guest_call.h"

using namespace game::model::collision;
using maths::Fld;
using maths::LoadVec3;
using maths::StoreVec3;

namespace {

// The radius is narrowed to a 32-bit float and passed in an argument word, while the centre is
// passed as the address of a point in guest memory.
void DrawSphere(X86Context& ctx, uint32_t centre, Real r, uint32_t colour) {
  guest::Call(ctx, sub_000B56B0, {0, centre, guest::F(r.f32()), colour});
}

// Tests the kinds in the order sphere, capsule, box, so the first match decides the primitive. A
// shape with no kind flag draws nothing.
void DrawShape(X86Context& ctx, uint32_t shape, uint32_t colour) {
  const uint32_t flags = Flags(shape), m = guest::Read32(shape + kShapeMatrix);
  game::render_device::Locals room(ctx, 32);
  const uint32_t p0 = room.at(), p1 = room.at(16);
  if (flags & kSphere) {
    const Vec3 origin{Zero(ctx), Zero(ctx), Zero(ctx)};
    // A sphere without a matrix is drawn at the origin and its stored centre is ignored; a capsule
    // without one keeps its stored points.
    StoreVec3(p0, m != 0 ? Transform(ctx, m, LoadVec3(ctx, shape + kShapeFirst)) : origin);
    DrawSphere(ctx, p0, Radius(ctx, shape), colour);
  } else if (flags & kCapsule) {
    Vec3 a = LoadVec3(ctx, shape + kShapeFirst), b = LoadVec3(ctx, shape + kShapeSecond);
    if (m != 0) {
      a = Transform(ctx, m, a);
      // A swept capsule's second point is the last first point, so it is used as stored and only
      // the first goes through the matrix.
      if (!(flags & kSwept)) {
        const uint32_t m2 = guest::Read32(shape + kShapeMatrix2);
        b = Transform(ctx, m2 != 0 && !(flags & kSecondOnFirst) ? m2 : m, b);
      }
    }
    StoreVec3(p0, a);
    StoreVec3(p1, b);
    guest::Call(ctx, sub_000B5570, {0, p0, p1, colour});
    // A zero or negative radius leaves just the line.
    if (Fld(ctx, shape + kShapeRadius) > Fld(ctx, maths::kZero)) {
      const Real r = Radius(ctx, shape);
      DrawSphere(ctx, p0, r, colour);
      DrawSphere(ctx, p1, r, colour);
    }
  } else if (flags & (kSolidBox | kBoxInterior)) {
    // Box corners go out untransformed, together with the matrix that places them.
    guest::Call(
        ctx, sub_000B8730,
        {0, m != 0 ? m : kFixedMatrix, shape + kShapeFirst, shape + kShapeSecond, colour, flags});
  }
}

}  // namespace

GUEST_FUNCTION(0006F7D0) {
  const uint32_t set = guest::Arg(ctx, 0), colour = guest::Arg(ctx, 1);
  ForEachShape(set, [&](uint32_t shape, int32_t) {
    // Either bit of kInactive, off or unbound, is enough to hide a shape.
    if (!(Flags(shape) & kInactive)) DrawShape(ctx, shape, colour);
  });
  guest::Return(ctx);
}

GUEST_FUNCTION(0006FA90) {
  const uint32_t include = guest::Arg(ctx, 0), exclude = guest::Arg(ctx, 1),
                 colour = guest::Arg(ctx, 2), list = guest::Arg(ctx, 3);
  ForEachSet(list, [&](uint32_t set) {
    if (Passes(set, include, exclude) && ShapeCount(set) > 0)
      guest::Call(ctx, sub_0006F7D0, {set, colour});
  });
  guest::Return(ctx);
}
