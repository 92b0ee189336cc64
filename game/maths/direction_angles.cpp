// Direction vectors and the caller's angles: the heading of a vector, the two
// angles of a direction, and the direction of two angles. The image's two
// scales convert between turn units (65536 a turn) and the caller's unit.
#include "game/angles/angle_tables.h"
#include "game/angles/atan2_angle.h"
#include "game/maths/guest_floats.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/hle/crt/float_to_int.h"

using namespace maths;

namespace {

constexpr uint32_t kFromTurns = 0x1419E8;   // turn units to the caller's unit
constexpr uint32_t kToTurns = 0x143098;     // the caller's unit to turn units
constexpr uint32_t kLevelPitch = 0x148EC8;  // double: pitches up to this keep their sign

// The arctangent routine on two floats, its turn units scaled to the
// caller's unit.
Real Angle(X86Context& ctx, Real first, Real second) {
  const int32_t turns = static_cast<int32_t>(
      guest::Call(ctx, sub_00079AB0, {guest::F(first.f32()), guest::F(second.f32())}));
  return Real(ctx, turns) * Fld(ctx, kFromTurns);
}

int32_t Turns(X86Context& ctx, Real angle) {
  return crt::TruncateToSigned(ctx, (angle * Fld(ctx, kToTurns)).value());
}

}  // namespace

// (vector) -> x87: the heading, from x against -z.
GUEST_FUNCTION(000C0330) {
  const Vec3 v = LoadVec3(ctx, guest::Arg(ctx, 0));
  x87::Push(ctx, Angle(ctx, v.x, -v.z).value());
  guest::Return(ctx);
}

// (out, vector): out = (angle of x against the y-z length, angle of (z, y),
// 0, the vector's w).
GUEST_FUNCTION(000C0360) {
  const uint32_t out = guest::Arg(ctx, 0), v = guest::Arg(ctx, 1);
  const Vec3 p = LoadVec3(ctx, v);
  const uint32_t w = guest::Read32(v + 12);
  const Real around = Angle(ctx, p.z, p.y);
  const Real up = Angle(ctx, p.x, Sqrt(p.y * p.y + p.z * p.z));
  Fstp(out + 4, around);
  Fstp(out, up);
  guest::WriteF32(out + 8, 0.0f);
  guest::Write32(out + 12, w);
  guest::Return(ctx);
}

// (out, angles): the direction of angles.x and angles.y, the sine table read
// at the negated turn angles; w is copied.
GUEST_FUNCTION(000C03E0) {
  const uint32_t out = guest::Arg(ctx, 0), in = guest::Arg(ctx, 1);
  const Real first = Fld(ctx, in), second = Fld(ctx, in + 4);
  const uint32_t w = guest::Read32(in + 12);
  const uint32_t a1 = 0u - static_cast<uint32_t>(Turns(ctx, first));
  const uint32_t a2 = 0u - static_cast<uint32_t>(Turns(ctx, second));
  const Real c1(ctx, angles::Cosine(a1)), s1(ctx, angles::Sine(a1));
  const Real c2(ctx, angles::Cosine(a2)), s2(ctx, angles::Sine(a2));
  Real y = s1 * c2;
  // NaN fails the compare too, and is negated with the level pitches.
  if (!(Abs(second) > Real(ctx, guest::ReadF64(kLevelPitch)))) y = -y;
  Fstp(out, c1);
  Fstp(out + 4, y);
  Fstp(out + 8, s2 * c1);
  guest::Write32(out + 12, w);
  guest::Return(ctx);
}
