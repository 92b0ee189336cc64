// Angle and orientation helpers of the node programs, also used by the
// float vector family and the overlay's display-record drawers: the angle of
// a 2-vector, a direction from one angle or from two, and the orientation
// matrix of a direction with a roll.
#include "game/angles/angle_tables.h"
#include "game/angles/atan2_angle.h"
#include "game/maths/constants.h"
#include "game/maths/guest_floats.h"
#include "game/maths/matrix_product.h"
#include "game/nodeprog/angles.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/wrapping.h"
#include "runtime/hle/crt/float_to_int.h"

namespace game::nodeprog {

namespace {

float Entry(uint32_t index) {
  return guest::ReadF32(guest::Read32(angles::kSineTablePointer) + 4 * (index & 0x3FFF));
}

}  // namespace

int32_t BinaryAngle(X86Context& ctx, x87::Real angle) {
  return crt::TruncateToSigned(ctx, (angle * maths::Fld(ctx, kToBinaryAngle)).value());
}

x87::Real FloatAngle(const X86Context& ctx, int32_t binary) {
  return x87::Real(ctx, binary) * maths::Fld(ctx, kToFloatAngle);
}

// 2 - i wraps, as the guest's subtraction does, for the most negative angles.
float NegatedSine(int32_t i) {
  return Entry(static_cast<uint32_t>(guest::WrapSub(2, i) >> 2));
}

float Cosine(int32_t i) {
  return Entry(static_cast<uint32_t>(guest::WrapSub(2, i) >> 2) + 0x1000);
}

}  // namespace game::nodeprog

using namespace game::nodeprog;
using maths::Fld;
using maths::Fstp;
using maths::Real;

// (v) -> x87: the float angle of the vector (v+0, v+4).
GUEST_FUNCTION(000ABAD0) {
  const uint32_t v = guest::Arg(ctx, 0);
  const int32_t a = static_cast<int32_t>(
      guest::Call(ctx, sub_00079AB0, {guest::Read32(v + 4), guest::Read32(v)}));
  x87::Push(ctx, FloatAngle(ctx, a).value());
  guest::Return(ctx);
}

// (out, angle): out = (C(i), S(i), 0, 0).
GUEST_FUNCTION(000ABB00) {
  const uint32_t out = guest::Arg(ctx, 0);
  const int32_t i = BinaryAngle(ctx, maths::FloatArg(ctx, 1));
  guest::WriteF32(out, Cosine(i));
  guest::WriteF32(out + 4, NegatedSine(i));
  guest::WriteF32(out + 8, 0.0f);
  guest::WriteF32(out + 12, 0.0f);
  guest::Return(ctx);
}

// (dst, src): the unit direction of the angles src+0 (tilt away from x) and
// src+4 (turn about x); dst+12 = src+12.
GUEST_FUNCTION(000ABD50) {
  const uint32_t dst = guest::Arg(ctx, 0), src = guest::Arg(ctx, 1);
  const int32_t i1 = BinaryAngle(ctx, Fld(ctx, src));
  const int32_t i2 = BinaryAngle(ctx, Fld(ctx, src + 4));
  const Real s1(ctx, NegatedSine(i1));
  guest::WriteF32(dst, Cosine(i1));
  Fstp(dst + 4, s1 * Real(ctx, Cosine(i2)));
  Fstp(dst + 8, s1 * Real(ctx, NegatedSine(i2)));
  guest::Write32(dst + 12, guest::Read32(src + 12));
  guest::Return(ctx);
}

// (v, out): the orientation that turns the x axis onto the direction v+0..+8,
// rolled by the angle v+12; translation 0.
GUEST_FUNCTION(000AC2F0) {
  const uint32_t v = guest::Arg(ctx, 0), out = guest::Arg(ctx, 1);
  const Real one = Fld(ctx, maths::kUnit), zero = Fld(ctx, maths::kZero);
  const maths::Vec3 d0 = maths::LoadVec3(ctx, v);
  const Real inv = one / Sqrt(maths::Dot(d0, d0));
  Fstp(out, d0.x * inv);
  Fstp(out + 16, d0.y * inv);
  Fstp(out + 32, d0.z * inv);
  const Real dx = Fld(ctx, out), dy = Fld(ctx, out + 16), dz = Fld(ctx, out + 32);
  const Real roll = Fld(ctx, v + 12);

  const Real q = dy * dy + dz * dz;
  if (q == zero) {
    const int32_t r = BinaryAngle(ctx, roll);
    guest::WriteF32(out + 20, Cosine(r));
    guest::WriteF32(out + 24, -NegatedSine(r));
    guest::WriteF32(out + 36, NegatedSine(r));
    guest::WriteF32(out + 40, Cosine(r));
    guest::WriteF32(out + 4, 0.0f);
    guest::WriteF32(out + 8, 0.0f);
  } else {
    const Real k = (one - dx) / q;
    Fstp(out + 4, -dy);
    Fstp(out + 8, -dz);
    Fstp(out + 20, dx + k * dz * dz);
    Fstp(out + 24, -(k * dy * dz));
    Fstp(out + 36, -(k * dy * dz));
    Fstp(out + 40, dx + k * dy * dy);
    if (!(roll == zero)) {
      const int32_t r = BinaryAngle(ctx, roll);
      const float c = Cosine(r), s = NegatedSine(r);
      const float rows[12] = {1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0};
      ctx.esp -= sizeof rows;
      const uint32_t roll_matrix = ctx.esp;
      maths::StoreMatrix34(roll_matrix, rows);
      guest::Call(ctx, sub_00032870, {out, roll_matrix, out});
      ctx.esp += sizeof rows;
    }
  }
  guest::WriteF32(out + 12, 0.0f);
  guest::WriteF32(out + 28, 0.0f);
  guest::WriteF32(out + 44, 0.0f);
  guest::Return(ctx);
}
