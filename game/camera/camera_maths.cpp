/*
 * Runs rotations through the guest's own matrix routines: operands go into guest stack room, one
 * call builds the matrix, a second applies it, and the result is loaded back; the plain point
 * transform is computed here instead.
 */
#include "game/camera/camera_maths.h"

#include "game/camera/camera.h"
#include "game/maths/rotation.h"
#include "game/maths/vector.h"
#include "game/render_device/locals.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

namespace camera {

using game::render_device::Locals;

Vec3 RotateAbout(X86Context& ctx, const Vec3& axis, float radians, const Vec3& v, bool as_point) {
  Locals room(ctx, 96);
  // The 3 x 4 matrix fills 48 bytes, offsets 32 to 79 of the 96.
  const uint32_t a = room.at(0), p = room.at(16), m = room.at(32);
  maths::StoreVec3(a, axis);
  maths::StoreVec3(p, v);
  guest::Call(ctx, sub_00032C80, {m, a, guest::F(radians)});
  guest::Call(ctx, as_point ? sub_000336C0 : sub_00033730, {m, p, p});
  return maths::LoadVec3(ctx, p);
}

Vec3 TransformPoint(const X86Context& ctx, uint32_t matrix, const Vec3& p) {
  const maths::Matrix34 m(ctx, matrix);
  // Elements 3, 7 and 11 are the translation, added unscaled.
  return maths::Stored({m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3],
                        m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                        m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]});
}

Vec3 RotateY(X86Context& ctx, uint32_t angle, const Vec3& p) {
  Locals room(ctx, 64);
  const uint32_t m = room.at(0), v = room.at(48);
  maths::StoreVec3(v, p);
  guest::Call(ctx, sub_0003C5C0, {m, 'Y', angle});
  // Source and destination are both v, so the result replaces the stored copy.
  guest::Call(ctx, sub_000336C0, {m, v, v});
  return maths::LoadVec3(ctx, v);
}

}  // namespace camera
