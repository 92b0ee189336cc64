// Guest floats as values of the guest x87 unit: the vectors and matrices the
// maths routines read, and the stores they make.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/x87_real.h"

namespace maths {

using x87::Real;

inline Real Fld(const X86Context& ctx, uint32_t address) {
  return Real(ctx, guest::ReadF32(address));
}
inline void Fstp(uint32_t address, Real v) {
  guest::WriteF32(address, v.f32());
}
inline Real FloatArg(const X86Context& ctx, int i) {
  return Real(ctx, guest::ArgF32(ctx, i));
}
// fabs changes only the sign: exact at any precision.
inline Real Abs(Real a) {
  return a.value() < 0 ? -a : a;
}

// Vector3: x, y, z as 32-bit floats.
struct Vec3 {
  Real x, y, z;
};

inline Vec3 LoadVec3(const X86Context& ctx, uint32_t address) {
  return {Fld(ctx, address), Fld(ctx, address + 4), Fld(ctx, address + 8)};
}
inline void StoreVec3(uint32_t address, const Vec3& v) {
  Fstp(address, v.x);
  Fstp(address + 4, v.y);
  Fstp(address + 8, v.z);
}
// A vector kept in a 32-bit temporary between two steps.
inline Vec3 Stored(const Vec3& v) {
  return {v.x.Stored(), v.y.Stored(), v.z.Stored()};
}

inline Real Dot(const Vec3& a, const Vec3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline Vec3 Add(const Vec3& a, const Vec3& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 Sub(const Vec3& a, const Vec3& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 Scaled(const Vec3& v, Real s) {
  return {v.x * s, v.y * s, v.z * s};
}

// Matrix34 (12 floats) and Matrix44 (16 floats): row r, column c at 4r + c.
template <int N>
class FloatBlock {
 public:
  FloatBlock(const X86Context& ctx, uint32_t address) : ctx_(ctx) {
    guest::ReadBytes(address, v_, sizeof v_);
  }
  Real operator[](int i) const { return Real(ctx_, v_[i]); }

 private:
  const X86Context& ctx_;
  float v_[N];
};
using Matrix34 = FloatBlock<12>;
using Matrix44 = FloatBlock<16>;

inline void StoreMatrix34(uint32_t out, const float (&m)[12]) {
  guest::WriteBytes(out, m, sizeof m);
}
// A linear part given as three rows of three, with translation 0.
inline void StoreLinear(uint32_t out, const Real (&rows)[9]) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) Fstp(out + 16 * r + 4 * c, rows[3 * r + c]);
    guest::WriteF32(out + 16 * r + 12, 0.0f);
  }
}

}  // namespace maths
