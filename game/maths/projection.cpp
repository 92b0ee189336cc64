// Projection matrices (Matrix44, depth 0 at near and 1 at far for the
// perspective forms). Every reciprocal is the image's unit over the
// denominator.
#include <initializer_list>

#include "game/maths/constants.h"
#include "game/maths/guest_floats.h"
#include "runtime/cpu/guest_function.h"

using namespace maths;

namespace {

void Store44(uint32_t out, std::initializer_list<Real> values) {
  for (const Real& v : values) {
    Fstp(out, v);
    out += 4;
  }
}

// The (top, bottom, left, right, near, far) arguments after out.
struct Frustum {
  Real top, bottom, left, right, near, far;
};
Frustum FrustumArgs(const X86Context& ctx) {
  return {FloatArg(ctx, 1), FloatArg(ctx, 2), FloatArg(ctx, 3),
          FloatArg(ctx, 4), FloatArg(ctx, 5), FloatArg(ctx, 6)};
}

}  // namespace

// Off-centre perspective (out, top, bottom, left, right, near, far).
GUEST_FUNCTION(00033210) {
  const Frustum f = FrustumArgs(ctx);
  const Real one = Fld(ctx, kUnit), zero(ctx, 0.0), two(ctx, 2.0), minus_one(ctx, -1.0);
  const Real kx = one / (f.right - f.left), ky = one / (f.top - f.bottom);
  const Real kz = one / (f.far - f.near);
  Store44(guest::Arg(ctx, 0), {two * f.near * kx, zero, (f.left + f.right) * kx, zero,  //
                               zero, two * f.near * ky, (f.top + f.bottom) * ky, zero,  //
                               zero, zero, -f.far * kz, -f.near * f.far * kz,           //
                               zero, zero, minus_one, zero});
  guest::Return(ctx);
}

// Perspective from a view angle (out, angle, aspect, near, far).
GUEST_FUNCTION(000332B0) {
  const Real angle = FloatArg(ctx, 1), aspect = FloatArg(ctx, 2);
  const Real near = FloatArg(ctx, 3), far = FloatArg(ctx, 4);
  const Real one = Fld(ctx, kUnit), zero(ctx, 0.0), minus_one(ctx, -1.0);
  const Real g = one / Tan(angle * Fld(ctx, kHalf) * Fld(ctx, kAngleScale));
  const Real kz = one / (far - near);
  Store44(guest::Arg(ctx, 0), {g / aspect, zero, zero, zero,             //
                               zero, g, zero, zero,                      //
                               zero, zero, -far * kz, -near * far * kz,  //
                               zero, zero, minus_one, zero});
  guest::Return(ctx);
}

// Orthographic (out, top, bottom, left, right, near, far).
GUEST_FUNCTION(00033330) {
  const Frustum f = FrustumArgs(ctx);
  const Real one = Fld(ctx, kUnit), zero(ctx, 0.0), two(ctx, 2.0), unit_w(ctx, 1.0);
  const Real kx = one / (f.right - f.left), ky = one / (f.top - f.bottom);
  const Real kz = one / (f.far - f.near);
  Store44(guest::Arg(ctx, 0),
          {two * kx, zero, zero, -((f.left + f.right) * kx),  //
           zero, two * ky, zero, -((f.top + f.bottom) * ky),  //
           zero, zero, Fld(ctx, kOrthoDepth) * kz, -(f.near * kz), zero, zero, zero, unit_w});
  guest::Return(ctx);
}
