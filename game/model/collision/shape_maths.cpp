/*
 * Places shapes in world space and runs the pair tests' vector arithmetic through guest routines.
 * Small helpers copy operands into temporary guest stack room, call a routine and load the result
 * back, so callers handle plain Vec3 values. Centres, radii and capsule points are built on them.
 * BoxFrame goes the other way: it inverts a box's matrix once, and In then carries world points
 * into the box, once usable() has returned true.
 */
#include "game/model/collision/shape_maths.h"

#include "game/maths/matrix_inverse.h"
#include "game/maths/vector.h"
#include "game/maths/vector_helpers.h"
#include "game/model/collision/shape_records.h"
#include "game/render_device/locals.h"
#include "runtime/cpu/guest_call.h"

namespace game::model::collision {

using game::render_device::Locals;
using maths::Fld;
using maths::LoadVec3;
using maths::StoreVec3;

namespace {

Vec3 Through(X86Context& ctx, X86Function fn, uint32_t matrix, const Vec3& v) {
  Locals room(ctx, 12);
  StoreVec3(room.at(), v);
  guest::Call(ctx, fn, {matrix, room.at(), room.at()});
  return LoadVec3(ctx, room.at());
}

Real OfVector(X86Context& ctx, X86Function fn, const Vec3& v) {
  Locals room(ctx, 12);
  StoreVec3(room.at(), v);
  return Real(ctx, guest::CallFloat(ctx, fn, {room.at()}));
}

}  // namespace

Vec3 Transform(X86Context& ctx, uint32_t matrix, const Vec3& p) {
  return Through(ctx, sub_000336C0, matrix, p);
}
Vec3 Rotate(X86Context& ctx, uint32_t matrix, const Vec3& v) {
  return Through(ctx, sub_00033730, matrix, v);
}
Real Length(X86Context& ctx, const Vec3& v) {
  return OfVector(ctx, sub_000338C0, v);
}
Real LengthSquared(X86Context& ctx, const Vec3& v) {
  return OfVector(ctx, sub_00033890, v);
}
Vec3 Translation(const X86Context& ctx, uint32_t matrix) {
  // The fourth float of each row of four: floats 3, 7 and 11.
  return {Fld(ctx, matrix + 12), Fld(ctx, matrix + 28), Fld(ctx, matrix + 44)};
}

Vec3 Centre(X86Context& ctx, uint32_t shape) {
  const uint32_t m = guest::Read32(shape + kShapeMatrix);
  if (Flags(shape) & kCentreOnMatrix) return Translation(ctx, m);
  return Transform(ctx, m, LoadVec3(ctx, shape + kShapeFirst));
}

Real Radius(X86Context& ctx, uint32_t shape) {
  const Real r = Fld(ctx, shape + kShapeRadius);
  if (!(Flags(shape) & kScaledRadius)) return r;
  Locals room(ctx, 32);
  // The radius is sent through the matrix as a vector along x, and the length of the result is the
  // radius: (0, 6, 0) would give 6.
  StoreVec3(room.at(16), {r, Zero(ctx), Zero(ctx)});
  guest::Call(ctx, sub_000C0180, {room.at(), guest::Read32(shape + kShapeMatrix), room.at(16)});
  return Real(ctx, guest::CallFloat(ctx, sub_000338C0, {room.at()}));
}

Segment CapsulePoints(X86Context& ctx, uint32_t shape) {
  const uint32_t flags = Flags(shape), m = guest::Read32(shape + kShapeMatrix);
  const Vec3 p0 = Transform(ctx, m, LoadVec3(ctx, shape + kShapeFirst));
  const Vec3 local = LoadVec3(ctx, shape + kShapeSecond);
  // The second point already is a world position, the first point of the previous test. Storing p0
  // makes a second call in the same test return a segment of no length, so call this once per
  // test.
  if (flags & kSwept) {
    StoreVec3(shape + kShapeSecond, p0);
    return {p0, local};
  }
  const uint32_t m2 = guest::Read32(shape + kShapeMatrix2);
  return {p0, Transform(ctx, m2 != 0 && !(flags & kSecondOnFirst) ? m2 : m, local)};
}

BoxFrame::BoxFrame(X86Context& ctx, uint32_t box)
    : ctx_(ctx), matrix_(guest::Read32(box + kShapeMatrix)) {
  // Without a matrix the box lies in world space: usable_ stays true and In returns its input.
  if (matrix_ == 0) return;
  Locals room(ctx, sizeof inverse_);
  usable_ = guest::Call(ctx, sub_000329C0, {matrix_, room.at()}) != 0;
  guest::ReadBytes(room.at(), inverse_, sizeof inverse_);
}

Vec3 BoxFrame::In(const Vec3& world) const {
  if (matrix_ == 0) return world;
  // The translation is removed first, so only the inverse's 3x3 part is applied afterwards.
  const Vec3 moved = Sub(world, Translation(ctx_, matrix_));
  Locals room(ctx_, sizeof inverse_ + 16);
  guest::WriteBytes(room.at(), inverse_, sizeof inverse_);
  StoreVec3(room.at(48), moved);
  guest::Call(ctx_, sub_00033730, {room.at(), room.at(48), room.at(48)});
  return LoadVec3(ctx_, room.at(48));
}

}  // namespace game::model::collision
