// Small routines several command families share: a free-list pop and a
// list push for pooled items, a motion time as a frame index, and the four
// fillers of one collision shape of a NodeShapeSet from command operands.
//
// Shape words written: +0 flags (kind 0x4, 0x8, 0x10, 0x20; 0x400 and 0x800
// for kind 4), +4 first matrix, +12 second matrix (kind 8), +32..+40 first
// point or centre, +44 radius, +48..+56 second point.
#include <algorithm>

#include "game/actors/shape_sets.h"
#include "game/maths/constants.h"
#include "game/maths/guest_floats.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/hle/crt/float_to_int.h"

namespace {

using maths::Fld;
using maths::Real;

constexpr uint32_t kTimeToFrames = 0x1417FC;
using game::actors::kShapeFirst;
using game::actors::kShapeFlags;
using game::actors::kShapeMatrix;
using game::actors::kShapeMatrix2;
using game::actors::kShapeRadius;
using game::actors::kShapeSecond;
namespace collision = game::model::collision;

// Writes the matrix words unless the matrix is 0 (the shape keeps its own).
void Matrix(uint32_t shape, uint32_t matrix, bool second) {
  if (matrix == 0) return;
  guest::Write32(shape + kShapeMatrix, matrix);
  if (second) guest::Write32(shape + kShapeMatrix2, matrix);
}

// Three stack words from argument i on into shape + offset.
void Point(const X86Context& ctx, uint32_t shape, uint32_t offset, int i) {
  for (int k = 0; k < 3; ++k) guest::Write32(shape + offset + 4 * k, guest::Arg(ctx, i + k));
}

void TwoPointShape(X86Context& ctx, uint32_t kind) {
  const uint32_t shape = guest::Arg(ctx, 0);
  guest::Write32(shape + kShapeFlags, guest::Arg(ctx, 8) | kind);
  Matrix(shape, guest::Arg(ctx, 1), false);
  Point(ctx, shape, kShapeFirst, 2);
  Point(ctx, shape, kShapeSecond, 5);
  guest::Return(ctx);
}

}  // namespace

// (head) -> the first free item, or 0.
GUEST_FUNCTION(000377D0) {
  const uint32_t head = guest::Arg(ctx, 0);
  const uint32_t node = guest::Read32(head);
  if (node != 0) guest::Write32(head, guest::Read32(node));
  ctx.eax = node != 0 ? node + 4 : 0;
  guest::Return(ctx);
}

// (value, item, owner): the item becomes the first of the owner's list. An
// owner whose +8 is 0 is no list (every caller passes a circular sentinel);
// nothing is linked onto it.
GUEST_FUNCTION(000377F0) {
  const uint32_t value = guest::Arg(ctx, 0), item = guest::Arg(ctx, 1), owner = guest::Arg(ctx, 2);
  const uint32_t first = guest::Read32(owner + 8);
  if (first == 0) {
    logx::Write(logx::kError, "actors: list owner %08X has no list; item %08X not linked", owner,
                item);
  } else {
    guest::Write32(first + 4, item);
    guest::Write32(item, value);
    guest::Write32(item + 4, owner);
    guest::Write32(item + 8, first);
    guest::Write32(owner + 8, item);
  }
  guest::Return(ctx);
}

// (time as a float) -> its frame index, never below 0.
GUEST_FUNCTION(00037820) {
  const Real y = maths::FloatArg(ctx, 0) * Fld(ctx, kTimeToFrames);
  const Real half = Fld(ctx, maths::kHalf);
  const Real rounded = y > Fld(ctx, maths::kZero) ? y + half : y - half;
  const int32_t frame = crt::TruncateToSigned(ctx, rounded.value());
  ctx.eax = static_cast<uint32_t>(std::max(frame - 1, 0));
  guest::Return(ctx);
}

// (shape, matrix, x, y, z, r) -> r's bits: a sphere at (x, y, z).
GUEST_FUNCTION(00037860) {
  const uint32_t shape = guest::Arg(ctx, 0);
  const Real zero = Fld(ctx, maths::kZero);
  const Real x = maths::FloatArg(ctx, 2), y = maths::FloatArg(ctx, 3), z = maths::FloatArg(ctx, 4),
             r = maths::FloatArg(ctx, 5);
  uint32_t flags = r == zero ? collision::kSphere | collision::kPoint : collision::kSphere;
  const Real e(ctx, x == y ? 1.0 : 0.0);
  const Real l(ctx, z == e ? 1.0 : 0.0);
  if (l == zero) flags |= collision::kCentreOnMatrix;
  guest::Write32(shape + kShapeFlags, flags);
  Matrix(shape, guest::Arg(ctx, 1), false);
  Point(ctx, shape, kShapeFirst, 2);
  guest::Write32(shape + kShapeRadius, guest::Arg(ctx, 5));
  ctx.eax = guest::Arg(ctx, 5);
  guest::Return(ctx);
}

// (shape, matrix, x1, y1, z1, x2, y2, z2, spare, r): two points and a radius.
GUEST_FUNCTION(00037900) {
  const uint32_t shape = guest::Arg(ctx, 0);
  guest::Write32(shape + kShapeFlags, collision::kCapsule);
  Matrix(shape, guest::Arg(ctx, 1), true);
  Point(ctx, shape, kShapeFirst, 2);
  Point(ctx, shape, kShapeSecond, 5);
  guest::Write32(shape + kShapeRadius, guest::Arg(ctx, 9));
  guest::Return(ctx);
}

// (shape, matrix, x1, y1, z1, x2, y2, z2, flags): two points, no radius.
GUEST_FUNCTION(00037950) {
  TwoPointShape(ctx, collision::kSolidBox);
}
GUEST_FUNCTION(000379A0) {
  TwoPointShape(ctx, collision::kBoxInterior);
}
