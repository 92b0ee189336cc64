// Game angles (65536 units a turn, looked up in the sine table) into unit
// directions, and orientations built around a direction.
#include "game/scene/directions.h"
#include "game/angles/angle_tables.h"
#include "game/angles/angle_vectors.h"
#include "game/maths/guest_floats.h"
#include "game/maths/vector.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/hle/crt/float_to_int.h"

using namespace maths;

namespace {

constexpr uint32_t kFloatAngleScale = 0x1419E0;
constexpr uint32_t kZero = 0x13FC68;
constexpr uint32_t kOne = 0x13FD18;
constexpr uint32_t kSteepY = 0x148A28;  // double: |y| above it takes the x axis as helper

Real Sin(X86Context& ctx, uint32_t a) {
  return Real(ctx, angles::Sine(a));
}
Real Cos(X86Context& ctx, uint32_t a) {
  return Real(ctx, angles::Cosine(a));
}

Real Length(X86Context& ctx, const Vec3& v) {
  ctx.esp -= 12;
  StoreVec3(ctx.esp, v);
  guest::Call(ctx, sub_000338C0, {ctx.esp});
  ctx.esp += 12;
  return Real(ctx, x87::Pop(ctx));
}

// v scaled to unit length, unless its length is the image's zero.
Vec3 Unit(X86Context& ctx, const Vec3& v) {
  const Real l = Length(ctx, v);
  if (l == Fld(ctx, kZero)) return v;
  const Real r = Fld(ctx, kOne) / l;
  return Stored(Vec3{v.x * r, v.y * r, v.z * r});
}

struct Basis {
  Vec3 a, v, b;
};

// a = H × v with H the y axis, or the x axis for a steep v; b = a × v.
Basis AroundDirection(X86Context& ctx, const Vec3& v) {
  const Real zero(ctx, 0.0), one(ctx, 1.0);
  const bool steep = Real(ctx, std::fabs(v.y.value())) > Real(ctx, guest::ReadF64(kSteepY));
  const Vec3 h = steep ? Vec3{one, zero, zero} : Vec3{zero, one, zero};
  const Vec3 a = Unit(ctx, Stored(Cross(h, v)));
  const Vec3 b = Unit(ctx, Stored(Cross(a, v)));
  return {a, v, b};
}

void StoreColumns(uint32_t out, const Vec3& c0, const Vec3& c1, const Vec3& c2) {
  const Vec3 c[3] = {c0, c1, c2};
  for (uint32_t j = 0; j < 3; ++j) {
    Fstp(out + 4 * j, c[j].x);
    Fstp(out + 16 + 4 * j, c[j].y);
    Fstp(out + 32 + 4 * j, c[j].z);
  }
}

}  // namespace

// DirectionFromPitchYaw (out, pitch, yaw).
GUEST_FUNCTION(0009D7C0) {
  guest::Call(ctx, sub_00079CA0, {guest::Arg(ctx, 0), guest::Arg(ctx, 2), guest::Arg(ctx, 1)});
  guest::Return(ctx);
}

// AnglesToDirection (out, b, c): b from the +y axis, c about y.
GUEST_FUNCTION(0009D8C0) {
  const uint32_t b = guest::Arg(ctx, 1), c = guest::Arg(ctx, 2);
  const Real sb = Sin(ctx, b);
  StoreVec3(guest::Arg(ctx, 0), {-sb * Cos(ctx, c), Cos(ctx, b), sb * Sin(ctx, c)});
  guest::Return(ctx);
}

// AnglesToDirection3 (out, b, c): b from the +x axis, c about x.
GUEST_FUNCTION(0009D930) {
  const uint32_t b = guest::Arg(ctx, 1), c = guest::Arg(ctx, 2);
  const Real sb = Sin(ctx, b);
  StoreVec3(guest::Arg(ctx, 0), {Cos(ctx, b), sb * Sin(ctx, c), -sb * Cos(ctx, c)});
  guest::Return(ctx);
}

// FloatAnglesToDirection (out, b, c): float angles scaled into angle units,
// truncated toward zero.
GUEST_FUNCTION(0009D830) {
  const Real scale = Fld(ctx, kFloatAngleScale);
  const int32_t b = crt::TruncateToSigned(ctx, (FloatArg(ctx, 1) * scale).value());
  const int32_t c = crt::TruncateToSigned(ctx, (FloatArg(ctx, 2) * scale).value());
  guest::Call(ctx, sub_0009D8C0,
              {guest::Arg(ctx, 0), static_cast<uint32_t>(b), static_cast<uint32_t>(c)});
  guest::Return(ctx);
}

// AngleRecordToDirection (out, src): two float angles already in angle units;
// word 3 is copied as it is.
GUEST_FUNCTION(0009D9A0) {
  const uint32_t out = guest::Arg(ctx, 0), src = guest::Arg(ctx, 1);
  const uint32_t c = static_cast<uint32_t>(crt::TruncateToSigned(ctx, guest::ReadF32(src)));
  const uint32_t h = static_cast<uint32_t>(crt::TruncateToSigned(ctx, guest::ReadF32(src + 4)));
  const Real sc = Sin(ctx, c);
  StoreVec3(out, {Sin(ctx, h) * sc, Cos(ctx, c), -sc * Cos(ctx, h)});
  guest::Write32(out + 12, guest::Read32(src + 12));
  guest::Return(ctx);
}

// LerpXY (out, a, b, t): x and y only; out.z is not written.
GUEST_FUNCTION(0009DA30) {
  const uint32_t out = guest::Arg(ctx, 0), a = guest::Arg(ctx, 1), b = guest::Arg(ctx, 2);
  const Real t = FloatArg(ctx, 3), rest = Fld(ctx, kOne) - t;
  Fstp(out, Fld(ctx, a) * t + Fld(ctx, b) * rest);
  Fstp(out + 4, Fld(ctx, a + 4) * t + Fld(ctx, b + 4) * rest);
  guest::Return(ctx);
}

// BasisFromDirection (out, v): columns (a, v, b); the translation stays.
GUEST_FUNCTION(0009DE40) {
  const Basis k = AroundDirection(ctx, LoadVec3(ctx, guest::Arg(ctx, 1)));
  StoreColumns(guest::Arg(ctx, 0), k.a, k.v, k.b);
  guest::Return(ctx);
}

// BasisFromUnitDirection (out, v): v normalised first; a zero-length v is
// used as it is.
GUEST_FUNCTION(0009E000) {
  const Basis k = AroundDirection(ctx, Unit(ctx, LoadVec3(ctx, guest::Arg(ctx, 1))));
  StoreColumns(guest::Arg(ctx, 0), k.a, k.v, k.b);
  guest::Return(ctx);
}

// BasisFromDirectionAxis (out, axis, v): axis 0 puts v in column 0, axis 1
// in column 1, any other in column 2.
GUEST_FUNCTION(0009E1F0) {
  const uint32_t out = guest::Arg(ctx, 0), axis = guest::Arg(ctx, 1);
  const Basis k = AroundDirection(ctx, LoadVec3(ctx, guest::Arg(ctx, 2)));
  if (axis == 0) {
    StoreColumns(out, k.v, k.a, {-k.b.x, -k.b.y, -k.b.z});
  } else if (axis == 1) {
    StoreColumns(out, k.a, k.v, k.b);
  } else {
    StoreColumns(out, k.b, k.a, k.v);
  }
  guest::Return(ctx);
}
