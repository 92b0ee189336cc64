// Contact results: what the last driver call left in a list's hit chain,
// turned into the push sum, the deepest contact, the contact output of the
// script family, the contact nearest to a point and the floor below one.
// Findings go to fixed game globals that scripts read.
#include "game/maths/constants.h"
#include "game/maths/vector.h"
#include "game/model/collision/shape_maths.h"
#include "game/model/collision/shape_records.h"
#include "game/render_device/locals.h"
#include "runtime/cpu/guest_call.h"

using namespace game::model::collision;
using maths::Fld;
using maths::LoadVec3;
using maths::StoreVec3;

namespace {

constexpr double kNoneYet = 100000.0;  // where the nearest searches start

// Visits every shape of the hit chain with its set and index.
template <typename Visit>
void ForEachHitShape(uint32_t list, Visit&& visit) {
  ForEachHitSet(list, [&](uint32_t set) {
    ForEachShape(set, [&](uint32_t shape, int32_t i) { visit(set, shape, i); });
  });
}

void Record(uint32_t set, uint32_t shape) {
  guest::Write32(kContactShape, shape);
  guest::Write32(kContactSet, set);
}

// The float result is left on the x87 stack, where 32-bit x86 callers look for it, not in eax.
void ReturnFloat(X86Context& ctx, Real v) {
  x87::Push(ctx, v.value());
  guest::Return(ctx);
}

// The result of the nearest searches.
Real Nearest(X86Context& ctx, uint32_t list, Real best) {
  // A search that accepted nothing still holds kNoneYet here. It becomes kFarDepth only by an
  // exact match with the float at kNothingFound.
  if (guest::Read32(list + kListHits) == 0 || best == Fld(ctx, kNothingFound))
    return Fld(ctx, kFarDepth);
  return best;
}

// A matrix's translation; a box without a matrix lies in world space.
Vec3 Origin(X86Context& ctx, uint32_t matrix) {
  return matrix != 0 ? Translation(ctx, matrix) : Vec3{Zero(ctx), Zero(ctx), Zero(ctx)};
}

// Finds the closest floor below the point, as the smallest drop h above the tolerance. With y at
// 10, floors at 4 and 7 give drops of 6 and 3, so the one at 7 wins if 3 exceeds the tolerance. A
// nonzero from_set skips every shape until that set and index turn up.
void FloorFrom(X86Context& ctx, uint32_t point, uint32_t list, Real limit, uint32_t from_set,
               int32_t from_index) {
  const Real tolerance = Fld(ctx, kFloorTolerance), zero = Fld(ctx, maths::kZero);
  const Real y = Fld(ctx, point + 4);
  Real best(ctx, kNoneYet);
  bool started = from_set == 0;
  ForEachHitShape(list, [&](uint32_t set, uint32_t shape, int32_t i) {
    if (!started) {
      if (set != from_set || i != from_index) return;
      started = true;
    }
    const uint32_t flags = Flags(shape);
    // Both bits must be present: the top face on a solid box, or the bottom face on a box seen
    // from inside. The pair tests left the face bits in the flags.
    const bool solid_top = (flags & (Hit(kMaxY) | kSolidBox)) == (Hit(kMaxY) | kSolidBox);
    const bool interior_floor =
        (flags & (Hit(kMinY) | kBoxInterior)) == (Hit(kMinY) | kBoxInterior);
    if ((flags & kInactive) || Fld(ctx, shape + kShapeDepth) == zero ||
        !(solid_top || interior_floor)) {
      return;
    }
    // Only the matrix's translation is added to the corner; its rotation plays no part in the
    // height.
    const Vec3 corner =
        maths::Stored(Add(LoadVec3(ctx, shape + (solid_top ? kShapeSecond : kShapeFirst)),
                          Origin(ctx, guest::Read32(shape + kShapeMatrix))));
    // This overwrites what the pair test left in the contact words, even when the floor is
    // rejected just below. Anything that needs the push normal, such as the sum in 0006FAE0, has
    // to run before a floor search.
    StoreVec3(shape + kShapeContact, corner);
    if (!(corner.y < limit)) return;
    const Real h = y - corner.y;
    if (!(h > tolerance) || !(h < best)) return;
    best = h;
    Record(set, shape);
    guest::Write32(kContactIndex, static_cast<uint32_t>(i));
  });
  ReturnFloat(ctx, Nearest(ctx, list, best));
}

}  // namespace

// Adds up depth times unit direction over the pushed shapes. With kUnit at 1, a direction of (0,
// 2, 0) and a depth of 0.5 add (0, 0.5, 0). The recorded shape is the last one with a positive
// depth.
GUEST_FUNCTION(0006FAE0) {
  const uint32_t list = guest::Arg(ctx, 0);
  const Real zero = Fld(ctx, maths::kZero);
  guest::Write32(kContactShape, 0);
  for (uint32_t o = 0; o < 16; o += 4) guest::Write32(kContactBlock + o, 0);
  Real last = Zero(ctx);
  ForEachHitShape(list, [&](uint32_t set, uint32_t shape, int32_t) {
    if (Flags(shape) & (kNotPushed | kInactive)) return;
    const Real d = Fld(ctx, shape + kShapeDepth);
    // Taken before the depth check, so the result is the depth of the last shape examined, which
    // may be zero although earlier shapes pushed.
    last = d;
    if (!(d > zero)) return;
    const Real length = Real(ctx, guest::CallFloat(ctx, sub_000338C0, {shape + kShapeContact}));
    // A contact without a direction (two equal centres) pushes nowhere.
    if (!(length == zero)) {
      const Real s = Fld(ctx, maths::kUnit) / length;
      const Vec3 u = maths::Stored(Scaled(LoadVec3(ctx, shape + kShapeContact), s));
      const Vec3 push = maths::Stored(Scaled(u, d));
      // The running sum lives in the global block itself, so it depends on the clearing above. The
      // fourth word stays zero.
      StoreVec3(kContactBlock,
                {Fld(ctx, kContactBlock) + push.x, Fld(ctx, kContactBlock + 4) + push.y,
                 Fld(ctx, kContactBlock + 8) + push.z});
    }
    Record(set, shape);
  });
  ReturnFloat(ctx, last);
}

// Equal depths keep the shape visited first. When nothing beats kFarDepth, kContactShape is 0 but
// kContactSet still holds its earlier value, so check the shape first.
GUEST_FUNCTION(0006F500) {
  const uint32_t list = guest::Arg(ctx, 0);
  Real best = Fld(ctx, kFarDepth);
  guest::Write32(kContactShape, 0);
  ForEachHitShape(list, [&](uint32_t set, uint32_t shape, int32_t) {
    if (Flags(shape) & kInactive) return;
    const Real d = Fld(ctx, shape + kShapeDepth);
    if (!(d > best)) return;
    best = d;
    Record(set, shape);
  });
  ReturnFloat(ctx, best);
}

// Each contact overwrites the same block, so the last one in the chain is what remains.
GUEST_FUNCTION(0006FC70) {
  const uint32_t point = guest::Arg(ctx, 0), list = guest::Arg(ctx, 1);
  const uint32_t slot = ctx.esp + 8;  // the list's argument word takes each depth
  const Real zero = Fld(ctx, maths::kZero);
  ForEachHitShape(list, [&](uint32_t, uint32_t shape, int32_t) {
    const uint32_t flags = Flags(shape);
    if (flags & kInactive) return;
    const uint32_t d = guest::Read32(shape + kShapeDepth);
    // Written before the zero check, so a shape without contact also replaces the depth that is
    // returned.
    guest::Write32(slot, d);
    if (Fld(ctx, shape + kShapeDepth) == zero) return;
    if (flags & kSolidBox) {
      guest::Call(ctx, sub_00071FB0, {shape, point, kContactBlock});
    } else if (flags & kBoxInterior) {
      guest::Call(ctx, sub_00072060, {shape, point, kContactBlock});
    } else {
      // For other shapes the block holds the point's address and the depth, not coordinates, so a
      // reader must know the shape's kind.
      guest::Write32(kContactBlock, point);
      guest::Write32(kContactBlock + 4, d);
      guest::Write32(kContactBlock + 8, 0);
      guest::Write32(kContactBlock + 12, 0);
    }
  });
  ReturnFloat(ctx, Fld(ctx, slot));
}

// Moves the point onto the plane of the face that was hit: with hi.y at 2 and a top hit, (5, 9, 1)
// becomes (5, 2, 1). The result then goes through the box's matrix, so the point is taken as box
// coordinates.
GUEST_FUNCTION(00071FB0) {
  const uint32_t shape = guest::Arg(ctx, 0), point = guest::Arg(ctx, 1), out = guest::Arg(ctx, 2);
  const Vec3 p = LoadVec3(ctx, point);
  const Vec3 lo = LoadVec3(ctx, shape + kShapeFirst), hi = LoadVec3(ctx, shape + kShapeSecond);
  // The whole face field is compared, so a hit on two or three faces at once matches no case.
  switch (Flags(shape) & kFaceField) {
    case Hit(kMinZ):
      StoreVec3(out, {p.x, p.y, lo.z});
      break;
    case Hit(kMinX):
      StoreVec3(out, {lo.x, p.y, p.z});
      break;
    case Hit(kMaxZ):
      StoreVec3(out, {p.x, p.y, hi.z});
      break;
    case Hit(kMaxX):
      StoreVec3(out, {hi.x, p.y, p.z});
      break;
    case Hit(kMinY):
      StoreVec3(out, {p.x, lo.y, p.z});
      break;
    case Hit(kMaxY):
      StoreVec3(out, {p.x, hi.y, p.z});
      break;
    default:
      break;
  }
  const uint32_t m = guest::Read32(shape + kShapeMatrix);
  if (m != 0) guest::Call(ctx, sub_000336C0, {m, out, out});
  guest::Return(ctx);
}

// The same routine behind a jump.
GUEST_FUNCTION(00072060) {
  // The callee reads the same argument words and does the return itself; another guest::Return
  // here would pop the stack twice.
  sub_00071FB0(ctx, base);
}

// Measures from the point to the contact words of box-like shapes and to the matrix origin of
// others. A distance equal to kReach still counts, and ties keep the first shape visited.
GUEST_FUNCTION(0006FD30) {
  const uint32_t point = guest::Arg(ctx, 0), list = guest::Arg(ctx, 1);
  const Real zero = Fld(ctx, maths::kZero), reach = Fld(ctx, kReach);
  Real best(ctx, kNoneYet);
  guest::Write32(kContactShape, 0);
  guest::Write32(kContactIndex, 0);
  ForEachHitShape(list, [&](uint32_t set, uint32_t shape, int32_t i) {
    const uint32_t flags = Flags(shape);
    if ((flags & kInactive) || Fld(ctx, shape + kShapeDepth) == zero) return;
    // Must stay alive until the distance call, since position may point into it.
    game::render_device::Locals room(ctx, 12);
    uint32_t position = shape + kShapeContact;
    if (!(flags & kBoxLike)) {
      StoreVec3(room.at(), Origin(ctx, guest::Read32(shape + kShapeMatrix)));
      position = room.at();
    }
    const Real dist(ctx, guest::CallFloat(ctx, sub_00033980, {point, position}));
    if (!(dist <= reach) || !(dist < best)) return;
    best = dist;
    Record(set, shape);
    guest::Write32(kContactIndex, static_cast<uint32_t>(i));
  });
  ReturnFloat(ctx, Nearest(ctx, list, best));
}

GUEST_FUNCTION(0006FE40) {
  guest::Write32(kContactShape, 0);
  guest::Write32(kContactIndex, 0);
  FloorFrom(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), maths::FloatArg(ctx, 2), 0, 0);
}

// The floor search's shape loop from shape ebx (esi) of set edi on, with
// the routine's arguments in place; the search starts afresh there.
GUEST_FUNCTION(0006FE88) {
  // Unlike 0006FE40, this entry does not clear kContactShape and kContactIndex, so earlier
  // findings stay unless a floor is accepted.
  FloorFrom(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), maths::FloatArg(ctx, 2), ctx.edi,
            static_cast<int32_t>(ctx.ebx));
}
