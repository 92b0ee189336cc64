// Vectors to angles and angles to vectors.
#include "game/angles/angle_tables.h"
#include "game/angles/atan2_angle.h"
#include "game/maths/constants.h"
#include "game/maths/guest_floats.h"
#include "runtime/cpu/guest_function.h"

using namespace maths;

namespace {

constexpr uint32_t kAngleToFloatD = 0x141A9C;  // Kd
constexpr uint32_t kAngleToFloatE = 0x1419E8;  // Ke

// Atan2Angle (y, x) as a guest call; the arguments are pushed as 32-bit floats.
int32_t Atan2(X86Context& ctx, Real y, Real x) {
  return static_cast<int32_t>(
      guest::Call(ctx, sub_00079AB0, {guest::F(y.f32()), guest::F(x.f32())}));
}

// The angle converted to float before the scale is applied.
Real Scaled(X86Context& ctx, int32_t angle, uint32_t factor) {
  return Real(ctx, angle) * Fld(ctx, factor);
}

// (cos yaw · cos pitch, sin pitch, sin yaw · cos pitch) from the sine table.
Vec3 Direction(X86Context& ctx, uint32_t yaw, uint32_t pitch) {
  const Real cos_pitch(ctx, angles::Cosine(pitch));
  return {Real(ctx, angles::Cosine(yaw)) * cos_pitch, Real(ctx, angles::Sine(pitch)),
          Real(ctx, angles::Sine(yaw)) * cos_pitch};
}

}  // namespace

// (v): the heading of v in the x-z plane.
GUEST_FUNCTION(00079C50) {
  const Vec3 v = LoadVec3(ctx, guest::Arg(ctx, 0));
  ctx.eax = static_cast<uint32_t>(Atan2(ctx, v.z, v.x));
  guest::Return(ctx);
}

// (v): the elevation of v.
GUEST_FUNCTION(00079C70) {
  const Vec3 v = LoadVec3(ctx, guest::Arg(ctx, 0));
  ctx.eax = static_cast<uint32_t>(Atan2(ctx, v.y, Sqrt(v.x * v.x + v.z * v.z)));
  guest::Return(ctx);
}

// (out, yaw, pitch): the unit direction of the two angles.
GUEST_FUNCTION(00079CA0) {
  StoreVec3(guest::Arg(ctx, 0), Direction(ctx, guest::Arg(ctx, 1), guest::Arg(ctx, 2)));
  guest::Return(ctx);
}

// (out, yaw, pitch, length): the direction scaled to the length.
GUEST_FUNCTION(00079E00) {
  const Vec3 d = Direction(ctx, guest::Arg(ctx, 1), guest::Arg(ctx, 2));
  const Real length = FloatArg(ctx, 3);
  StoreVec3(guest::Arg(ctx, 0), {length * d.x, length * d.y, length * d.z});
  guest::Return(ctx);
}

// (out, v = x, y, z, w): w scaled, then the elevation of -z over the x-y
// plane and the angle of (x, y), both as scaled floats.
GUEST_FUNCTION(00079D10) {
  const uint32_t out = guest::Arg(ctx, 0), v = guest::Arg(ctx, 1);
  const Real x = Fld(ctx, v), y = Fld(ctx, v + 4), z = Fld(ctx, v + 8), w = Fld(ctx, v + 12);
  Fstp(out, w * Fld(ctx, kAngleScale));
  Fstp(out + 4, Scaled(ctx, Atan2(ctx, -z, Sqrt(x * x + y * y)), kAngleToFloatD));
  Fstp(out + 8, Scaled(ctx, Atan2(ctx, y, x), kAngleToFloatD));
  guest::Return(ctx);
}

// (out, v = x, y, z, w): the angle of x against the y-z length, the angle of
// (y, z), 0 and w.
GUEST_FUNCTION(00079D80) {
  const uint32_t out = guest::Arg(ctx, 0), v = guest::Arg(ctx, 1);
  const Real x = Fld(ctx, v), y = Fld(ctx, v + 4), z = Fld(ctx, v + 8);
  const uint32_t w = guest::Read32(v + 12);
  Fstp(out, Scaled(ctx, Atan2(ctx, Sqrt(y * y + z * z), x), kAngleToFloatE));
  Fstp(out + 4, Scaled(ctx, Atan2(ctx, z, y), kAngleToFloatE));
  guest::WriteF32(out + 8, 0.0f);
  guest::Write32(out + 12, w);
  guest::Return(ctx);
}
