// Atan2Angle (y, x): the angle of the direction (x, y) in angle units, from
// -0x8000 to 0x8000, counter-clockwise from +x, found octant by octant with
// AtanLookup on the smaller magnitude over the larger.
#include "game/maths/constants.h"
#include "game/maths/guest_floats.h"
#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(00079A60);

using maths::Real;

namespace {

int32_t T(X86Context& ctx, Real ratio) {
  return static_cast<int32_t>(guest::Call(ctx, sub_00079A60, {guest::F(ratio.f32())}));
}

int32_t Angle(X86Context& ctx, Real y, Real x) {
  const Real zero = maths::Fld(ctx, maths::kZero);
  if (y >= zero) {
    if (x >= zero) {
      if (y < x) return T(ctx, y / x);
      if (y == zero) return 0;
      return 0x4000 - T(ctx, x / y);
    }
    if (y < -x) return 0x8000 - T(ctx, -y / x);
    return 0x4000 + T(ctx, -x / y);
  }
  if (x == zero) return -0x4000;
  if (x > zero) {
    if (-y < x) return -T(ctx, -y / x);
    return -0x4000 + T(ctx, -x / y);
  }
  if (-x <= -y) return -0x4000 - T(ctx, x / y);
  return -0x8000 + T(ctx, y / x);
}

}  // namespace

GUEST_FUNCTION(00079AB0) {
  ctx.eax = static_cast<uint32_t>(Angle(ctx, maths::FloatArg(ctx, 0), maths::FloatArg(ctx, 1)));
  guest::Return(ctx);
}
