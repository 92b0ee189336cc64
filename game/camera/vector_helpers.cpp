// The output-first vector helpers most of the game calls: packed single
// precision arithmetic, re-ordered wrappers of the matrix routines, the axis
// rotation by a turn-unit angle and the node-number check. Every helper reads
// its inputs before it writes, so the output may be an input.
#include "game/angles/angle_tables.h"
#include "game/camera/camera_maths.h"
#include "game/camera/camera_record.h"
#include "game/maths/guest_floats.h"
#include "game/maths/matrix_basic.h"
#include "game/maths/vector.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/x87.h"

GUEST_DECLARE(00032B60);  // (out, axis letter, sine, cosine)

using camera::Packed3;

namespace {

Packed3 Arg3(const X86Context& ctx, int i) {
  return camera::LoadPacked(guest::Arg(ctx, i));
}
void Store(uint32_t at, Packed3 v) {
  camera::StorePacked(at, v);
}

}  // namespace

// (out, v, s): out = v s.
GUEST_FUNCTION(0003C3D0) {
  const Packed3 v = Arg3(ctx, 1);
  const float s = guest::ArgF32(ctx, 2);
  Store(guest::Arg(ctx, 0), {v.x * s, v.y * s, v.z * s});
  guest::Return(ctx);
}

// (out, v): v scaled to unit length; out is not written at length zero.
GUEST_FUNCTION(0003C400) {
  using maths::Real;
  const uint32_t v = guest::Arg(ctx, 1);
  const Real length(ctx, guest::CallFloat(ctx, sub_000338C0, {v}));
  if (length == maths::Fld(ctx, camera::kZero)) return guest::Return(ctx);
  const Real k = maths::Fld(ctx, camera::kUnit) / length;
  const maths::Vec3 p = maths::LoadVec3(ctx, v);
  maths::StoreVec3(guest::Arg(ctx, 0), {p.x * k, p.y * k, p.z * k});
  guest::Return(ctx);
}

// (out, a, b): out = a + b.
GUEST_FUNCTION(0003C440) {
  const Packed3 a = Arg3(ctx, 1), b = Arg3(ctx, 2);
  Store(guest::Arg(ctx, 0), {a.x + b.x, a.y + b.y, a.z + b.z});
  guest::Return(ctx);
}

// (out, a, b): out = a - b.
GUEST_FUNCTION(0003C470) {
  const Packed3 a = Arg3(ctx, 1), b = Arg3(ctx, 2);
  Store(guest::Arg(ctx, 0), {a.x - b.x, a.y - b.y, a.z - b.z});
  guest::Return(ctx);
}

// (out, b, a, t): out = a + (b - a) t, so t = 0 gives a and t = 1 gives b.
GUEST_FUNCTION(0003C4A0) {
  const Packed3 b = Arg3(ctx, 1), a = Arg3(ctx, 2);
  const float t = guest::ArgF32(ctx, 3);
  Store(guest::Arg(ctx, 0), {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t});
  guest::Return(ctx);
}

// (a, b) -> x87: the single-precision dot product.
GUEST_FUNCTION(0003C4E0) {
  const Packed3 a = Arg3(ctx, 0), b = Arg3(ctx, 1);
  const float xy = a.x * b.x + a.y * b.y;
  const float dot = xy + a.z * b.z;
  x87::Push(ctx, dot);
  guest::Return(ctx);
}

// (out, a, b): out = a x b.
GUEST_FUNCTION(0003C520) {
  const Packed3 a = Arg3(ctx, 1), b = Arg3(ctx, 2);
  Store(guest::Arg(ctx, 0), {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x});
  guest::Return(ctx);
}

// (out, m, p): p transformed by m as a point.
GUEST_FUNCTION(0003C560) {
  guest::Call(ctx, sub_000336C0, {guest::Arg(ctx, 1), guest::Arg(ctx, 2), guest::Arg(ctx, 0)});
  guest::Return(ctx);
}

// (out, m, d): d rotated by m's rotation part.
GUEST_FUNCTION(0003C580) {
  guest::Call(ctx, sub_00033730, {guest::Arg(ctx, 1), guest::Arg(ctx, 2), guest::Arg(ctx, 0)});
  guest::Return(ctx);
}

// (out, m): the transpose of m's rotation with zero translation.
GUEST_FUNCTION(0003C5A0) {
  guest::Call(ctx, sub_00032940, {guest::Arg(ctx, 1), guest::Arg(ctx, 0)});
  guest::Return(ctx);
}

// (out, axis letter, angle): rotation about a named axis; the sine table
// rounds the angle to its nearest entry.
GUEST_FUNCTION(0003C5C0) {
  const uint32_t angle = guest::Arg(ctx, 2);
  guest::Call(ctx, sub_00032B60,
              {guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::F(angles::Sine(angle)),
               guest::F(angles::Cosine(angle))});
  guest::Return(ctx);
}

// (record, i) -> i when it is below the count at the head of the record's
// table (+36), else -1; negative numbers pass unchanged.
GUEST_FUNCTION(0003C6A0) {
  const uint32_t table = guest::Read32(guest::Arg(ctx, 0) + camera::kModelNodeTable);
  const int32_t i = static_cast<int32_t>(guest::Arg(ctx, 1));
  int32_t result = -1;
  if (table != 0) {
    const int16_t count = static_cast<int16_t>(guest::Read16(table));
    if (count > 0 && i < count) result = i;
  }
  ctx.eax = static_cast<uint32_t>(result);
  guest::Return(ctx);
}
