// Vector and matrix helpers of the float families: scaling, matrix columns,
// the component product, a pure translation, a random direction and the
// nudged normalisation. Matrices are 3x4 row-major (element (r, c) at
// 16r + 4c); column helpers touch rows 0..2 only.
#include "game/maths/constants.h"
#include "game/maths/guest_floats.h"
#include "game/maths/matrix_basic.h"
#include "game/maths/vector.h"
#include "game/random/lcg_random.h"
#include "runtime/cpu/guest_function.h"

namespace {

using maths::Fld;
using maths::Fstp;
using maths::Real;

constexpr uint32_t kFixedScale = 0x13FD04;   // S
constexpr uint32_t kRandomScale = 0x140B78;  // R
constexpr uint32_t kNudge = 0x140BFC;        // added to x before a normalisation

// v = v x (N / len) unless the length is exactly the image's zero.
void ScaleToUnit(X86Context& ctx, uint32_t out, uint32_t v) {
  const Real len(ctx, guest::CallFloat(ctx, sub_000338C0, {v}));
  if (len == Fld(ctx, maths::kZero)) return;
  const Real k = Fld(ctx, maths::kUnit) / len;
  for (uint32_t i = 0; i < 3; ++i) Fstp(out + 4 * i, Fld(ctx, v + 4 * i) * k);
}

void CopyColumn(uint32_t dst, uint32_t nd, uint32_t src, uint32_t ns) {
  for (uint32_t r = 0; r < 3; ++r)
    guest::Write32(dst + 16 * r + 4 * nd, guest::Read32(src + 16 * r + 4 * ns));
}

}  // namespace

// (dst, src, s): dst = src x (N / s); no test of s.
GUEST_FUNCTION(000922E0) {
  const uint32_t dst = guest::Arg(ctx, 0), src = guest::Arg(ctx, 1);
  const Real k = Fld(ctx, maths::kUnit) / maths::FloatArg(ctx, 2);
  for (uint32_t i = 0; i < 3; ++i) Fstp(dst + 4 * i, Fld(ctx, src + 4 * i) * k);
  guest::Return(ctx);
}

// (dst, src): dst = src x S.
GUEST_FUNCTION(00092310) {
  const uint32_t dst = guest::Arg(ctx, 0), src = guest::Arg(ctx, 1);
  const Real s = Fld(ctx, kFixedScale);
  for (uint32_t i = 0; i < 3; ++i) Fstp(dst + 4 * i, Fld(ctx, src + 4 * i) * s);
  guest::Return(ctx);
}

// (m, n, v): column n of m = v.
GUEST_FUNCTION(00092340) {
  const uint32_t m = guest::Arg(ctx, 0), n = guest::Arg(ctx, 1), v = guest::Arg(ctx, 2);
  for (uint32_t r = 0; r < 3; ++r) guest::Write32(m + 16 * r + 4 * n, guest::Read32(v + 4 * r));
  guest::Return(ctx);
}

// (dst, n, src): column n of src into column n of dst.
GUEST_FUNCTION(00092370) {
  const uint32_t n = guest::Arg(ctx, 1);
  CopyColumn(guest::Arg(ctx, 0), n, guest::Arg(ctx, 2), n);
  guest::Return(ctx);
}

// (dst, nd, ns, src): column ns of src into column nd of dst.
GUEST_FUNCTION(000923A0) {
  CopyColumn(guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 3), guest::Arg(ctx, 2));
  guest::Return(ctx);
}

// (out, a, b): component product, multiplied in single precision.
GUEST_FUNCTION(000945E0) {
  const uint32_t out = guest::Arg(ctx, 0), a = guest::Arg(ctx, 1), b = guest::Arg(ctx, 2);
  for (uint32_t i = 0; i < 3; ++i)
    guest::WriteF32(out + 4 * i, guest::ReadF32(a + 4 * i) * guest::ReadF32(b + 4 * i));
  guest::Return(ctx);
}

// (m, n, v): m = the pure translation by v; n is not used.
GUEST_FUNCTION(00094610) {
  const uint32_t m = guest::Arg(ctx, 0), v = guest::Arg(ctx, 2);
  guest::Call(ctx, sub_00032D80, {m, guest::Read32(v), guest::Read32(v + 4), guest::Read32(v + 8)});
  guest::Return(ctx);
}

// (v): a random direction: x, y, z drawn in that order, then scaled to N.
GUEST_FUNCTION(00094650) {
  const uint32_t v = guest::Arg(ctx, 0);
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t r = guest::Call(ctx, sub_0001D8D0);
    Fstp(v + 4 * i, Real(ctx, 2.0 * r) * Fld(ctx, kRandomScale) - Fld(ctx, maths::kUnit));
  }
  ScaleToUnit(ctx, v, v);
  guest::Return(ctx);
}

// (out, v): v.x gets the nudge in place, then out = v scaled to N.
GUEST_FUNCTION(000946F0) {
  const uint32_t out = guest::Arg(ctx, 0), v = guest::Arg(ctx, 1);
  Fstp(v, Fld(ctx, v) + Fld(ctx, kNudge));
  ScaleToUnit(ctx, out, v);
  guest::Return(ctx);
}
