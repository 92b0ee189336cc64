// Matrix products. Both read what they need before they write, so the output
// may be either input.
#include "game/maths/guest_floats.h"
#include "runtime/cpu/guest_function.h"

using namespace maths;

// MatrixMultiply (a, b, out): out = a·b, b applied first.
GUEST_FUNCTION(00032870) {
  const Matrix34 a(ctx, guest::Arg(ctx, 0)), b(ctx, guest::Arg(ctx, 1));
  const uint32_t out = guest::Arg(ctx, 2);
  for (int i = 0; i < 3; ++i) {
    const Real r0 = a[4 * i], r1 = a[4 * i + 1], r2 = a[4 * i + 2];
    for (int j = 0; j < 4; ++j) {
      Real v = r0 * b[j] + r1 * b[4 + j] + r2 * b[8 + j];
      if (j == 3) v = v + a[4 * i + 3];
      Fstp(out + 16 * i + 4 * j, v);
    }
  }
  guest::Return(ctx);
}

// (a: Matrix34, b: Matrix44, out: Matrix34): out = a·b over all four rows of b.
GUEST_FUNCTION(00033020) {
  const Matrix34 a(ctx, guest::Arg(ctx, 0));
  const Matrix44 b(ctx, guest::Arg(ctx, 1));
  const uint32_t out = guest::Arg(ctx, 2);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) {
      Fstp(out + 16 * i + 4 * j, a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] +
                                     a[4 * i + 2] * b[8 + j] + a[4 * i + 3] * b[12 + j]);
    }
  }
  guest::Return(ctx);
}
