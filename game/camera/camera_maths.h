// The guest x87 arithmetic the camera routines share: points of a record,
// the vector routines' stores, and rotations built by the matrix routines in
// guest stack room.
#pragma once

#include <cstdint>

#include "game/maths/guest_floats.h"
#include "game/maths/normalise.h"
#include "runtime/cpu/context.h"

namespace camera {

using maths::Real;
using maths::Vec3;

inline Real K(const X86Context& ctx, uint32_t address) {
  return maths::Fld(ctx, address);
}
inline Real KDouble(const X86Context& ctx, uint32_t address) {
  return Real(ctx, guest::ReadF64(address));
}
inline Vec3 Splat(const X86Context& ctx, float x, float y, float z) {
  return {Real(ctx, x), Real(ctx, y), Real(ctx, z)};
}

// What the vector routines store: each component a 32-bit float.
inline Vec3 SubStored(const Vec3& a, const Vec3& b) {
  return maths::Stored(maths::Sub(a, b));
}
inline Vec3 AddStored(const Vec3& a, const Vec3& b) {
  return maths::Stored(maths::Add(a, b));
}
inline Vec3 ScaleStored(const Vec3& v, Real s) {
  return maths::Stored(maths::Scaled(v, s));
}
inline Vec3 CrossStored(const Vec3& a, const Vec3& b) {
  return maths::Stored(maths::Cross(a, b));
}
// The length routine's value, as it leaves it on the x87 stack.
inline Real Length(const Vec3& v) {
  return Sqrt(maths::Dot(v, v));
}
// Normalised in place as the normalise routine stores it; false (and v
// unchanged) at length zero.
inline bool NormaliseStored(const X86Context& ctx, Vec3& v) {
  if (!maths::Normalise(ctx, v)) return false;
  v = maths::Stored(v);
  return true;
}

// A vector as packed single-precision code holds it: every operation
// rounds to a 32-bit float whatever the x87 precision.
struct Packed3 {
  float x, y, z;
};
inline Packed3 LoadPacked(uint32_t at) {
  return {guest::ReadF32(at), guest::ReadF32(at + 4), guest::ReadF32(at + 8)};
}
inline void StorePacked(uint32_t at, Packed3 v) {
  guest::WriteF32(at, v.x);
  guest::WriteF32(at + 4, v.y);
  guest::WriteF32(at + 8, v.z);
}
inline Packed3 operator+(Packed3 a, Packed3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Packed3 operator-(Packed3 a, Packed3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Packed3 operator*(Packed3 v, float s) {
  return {v.x * s, v.y * s, v.z * s};
}

// The vector helpers' packed single-precision dot product and blend
// (b - a) t + a, whatever the x87 precision.
inline Real PackedDot(const X86Context& ctx, const Vec3& a, const Vec3& b) {
  const float xy = a.x.f32() * b.x.f32() + a.y.f32() * b.y.f32();
  return Real(ctx, xy + a.z.f32() * b.z.f32());
}
inline Vec3 PackedBlend(const X86Context& ctx, const Vec3& b, const Vec3& a, float t) {
  auto lerp = [&](Real bi, Real ai) { return Real(ctx, ai.f32() + (bi.f32() - ai.f32()) * t); };
  return {lerp(b.x, a.x), lerp(b.y, a.y), lerp(b.z, a.z)};
}

// v rotated about `axis` by `radians` (the axis-rotation matrix routine),
// applied as a point or as a direction.
Vec3 RotateAbout(X86Context& ctx, const Vec3& axis, float radians, const Vec3& v, bool as_point);
// p transformed by the 3 x 4 matrix at `matrix` as the point transform does.
Vec3 TransformPoint(const X86Context& ctx, uint32_t matrix, const Vec3& p);
// The sine-table rotation about y by a turn-unit angle, applied to a point.
Vec3 RotateY(X86Context& ctx, uint32_t angle, const Vec3& p);

}  // namespace camera
