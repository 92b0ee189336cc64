// The Hermite segment, the three cubic point curves and the arc-length
// integral. Every constant of the bases is a float of the image.
#include "game/scene/curves.h"

#include "game/maths/guest_floats.h"
#include "runtime/cpu/x87.h"

using namespace maths;
using namespace game::scene::curve;

namespace {

// out = Σ w[i] · P[i] over four consecutive points.
void Blend(const X86Context& ctx, uint32_t out, uint32_t points, const Real (&w)[4]) {
  Vec3 p[4] = {LoadVec3(ctx, points), LoadVec3(ctx, points + 12), LoadVec3(ctx, points + 24),
               LoadVec3(ctx, points + 36)};
  StoreVec3(out, {w[0] * p[0].x + w[1] * p[1].x + w[2] * p[2].x + w[3] * p[3].x,
                  w[0] * p[0].y + w[1] * p[1].y + w[2] * p[2].y + w[3] * p[3].y,
                  w[0] * p[0].z + w[1] * p[1].z + w[2] * p[2].z + w[3] * p[3].z});
}

}  // namespace

// (k, t, p0, p1, m0, m1) -> ST(0): the segment of length 1/k, tangents per
// unit of t.
GUEST_FUNCTION(0001ED30) {
  const Real k = FloatArg(ctx, 0), t = FloatArg(ctx, 1), p0 = FloatArg(ctx, 2),
             p1 = FloatArg(ctx, 3), m0 = FloatArg(ctx, 4), m1 = FloatArg(ctx, 5);
  const Real two(ctx, 2.0);
  const Real u = k * t, u2 = u * u, u3 = u2 * u;
  const Real c3 = Fld(ctx, kThree), c1 = Fld(ctx, kOne);
  const Real h00 = two * u3 - c3 * u2 + c1, h01 = c3 * u2 - two * u3;
  const Real t2 = t * t, t3 = t2 * t, k2 = k * k;
  const Real r = h00 * p0 + h01 * p1 + m0 * (k2 * t3 - two * k * t2 + t) + m1 * (k2 * t3 - k * t2);
  x87::Push(ctx, r.value());
  guest::Return(ctx);
}

// (out, points, u): cubic Bezier over four points.
GUEST_FUNCTION(0001EF90) {
  const Real u = FloatArg(ctx, 2), c3 = Fld(ctx, kThree);
  const Real v = Fld(ctx, kOne) - u;
  const Real w[4] = {v * v * v, c3 * u * v * v, c3 * u * u * v, u * u * u};
  Blend(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), w);
  guest::Return(ctx);
}

// (out, points, u): uniform cubic B-spline over four points.
GUEST_FUNCTION(0001EEA0) {
  const Real u = FloatArg(ctx, 2), c1 = Fld(ctx, kOne), c3 = Fld(ctx, kThree);
  const Real g = Fld(ctx, kSixth), e4 = Fld(ctx, kFour), e6 = Fld(ctx, kSix);
  const Real v = c1 - u, u2 = u * u, u3 = u2 * u;
  const Real w[4] = {v * v * v * g, (c3 * u3 - e6 * u2 + e4) * g, (c3 * (u2 - u3 + u) + c1) * g,
                     u3 * g};
  Blend(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), w);
  guest::Return(ctx);
}

// (out, points, tension, u): cardinal spline from P1 (u = 0) to P2 (u = 1).
GUEST_FUNCTION(0001EDB0) {
  const Real s = FloatArg(ctx, 2), u = FloatArg(ctx, 3);
  const Real c1 = Fld(ctx, kOne), c2 = Fld(ctx, kTwo), c3 = Fld(ctx, kThree);
  const Real two(ctx, 2.0);
  const Real u2 = u * u, u3 = u2 * u;
  const Real w[4] = {s * (two * u2 - u3 - u), (c2 - s) * u3 + (s - c3) * u2 + c1,
                     (s - c2) * u3 + (c3 - two * s) * u2 + s * u, s * (u3 - u2)};
  Blend(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), w);
  guest::Return(ctx);
}

// (a, b, coefficients) -> ST(0): Simpson's rule over eight intervals of
// sqrt(c0·x⁴ + c1·x³ + c2·x² + c3·x + c4).
GUEST_FUNCTION(0001F240) {
  const Real a = FloatArg(ctx, 0), b = FloatArg(ctx, 1);
  const uint32_t c = guest::Arg(ctx, 2);
  const Real c0 = Fld(ctx, c), c1 = Fld(ctx, c + 4), c2 = Fld(ctx, c + 8), c3 = Fld(ctx, c + 12),
             c4 = Fld(ctx, c + 16);
  const Real zero = Fld(ctx, kLow), tolerance = Fld(ctx, kNegativeSquare);
  const auto f = [&](Real x) {
    const Real x2 = x * x;
    Real q = c0 * x2 * x2 + c1 * x2 * x + c2 * x2 + c3 * x + c4;
    // Rounding can push the square of a zero speed just below 0.
    if (q < zero && q > tolerance) q = zero;
    return Sqrt(q);
  };
  const Real h = (b - a) * Fld(ctx, kSimpsonStep);
  Real sum = f(a) + f(b);
  const Real odd = Fld(ctx, kFour), even(ctx, 2.0);
  for (int k = 1; k <= 7; ++k) {
    sum = sum + (k % 2 ? odd : even) * f(a + Real(ctx, k) * h);
  }
  x87::Push(ctx, (sum * h * Fld(ctx, kSimpsonResult)).value());
  guest::Return(ctx);
}
