// Small helpers of the vector command family: a component-wise quotient, a
// component clamp, the unsigned pop of a stack float, and a routine that
// gives back its third argument.
#include "game/maths/guest_floats.h"
#include "game/script/families/script_floats.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/x87.h"

using maths::Fld;
using maths::Fstp;
using maths::Real;

// (out, a, b) -> out: out := a / b component by component.
GUEST_FUNCTION(000C7B30) {
  const uint32_t out = guest::Arg(ctx, 0), a = guest::Arg(ctx, 1), b = guest::Arg(ctx, 2);
  const maths::Vec3 p = maths::LoadVec3(ctx, a), q = maths::LoadVec3(ctx, b);
  maths::StoreVec3(out, {p.x / q.x, p.y / q.y, p.z / q.z});
  ctx.eax = out;
  guest::Return(ctx);
}

// (out, v, lo, hi): each component of v clamped to [lo, hi], x first; a NaN
// component is copied. out may be v.
GUEST_FUNCTION(000C7B60) {
  const uint32_t out = guest::Arg(ctx, 0), v = guest::Arg(ctx, 1);
  const Real lo = maths::FloatArg(ctx, 2), hi = maths::FloatArg(ctx, 3);
  for (uint32_t i = 0; i < 3; ++i) {
    const Real c = Fld(ctx, v + 4 * i);
    Fstp(out + 4 * i, c < lo ? lo : c > hi ? hi : c);
  }
  guest::Return(ctx);
}

// (bank) -> the float on top of the bank's script stack, popped, as the float
// of its truncated integer read unsigned; the integer also in eax.
GUEST_FUNCTION(000C7C00) {
  const game::script::PoppedUnsigned v = game::script::PopUnsigned(ctx, guest::Arg(ctx, 0));
  ctx.eax = v.integer;
  x87::Push(ctx, v.value);
  guest::Return(ctx);
}

// (a, b, c) -> c.
GUEST_FUNCTION(000C7B20) {
  ctx.eax = guest::Arg(ctx, 2);
  guest::Return(ctx);
}
