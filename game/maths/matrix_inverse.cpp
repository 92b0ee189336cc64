// MatrixInverse (src, dst): eax 1 with the inverse in dst, or eax 0 with dst
// untouched when the determinant equals the image's zero. dst may be src.
#include "game/maths/constants.h"
#include "game/maths/guest_floats.h"
#include "runtime/cpu/guest_function.h"

using namespace maths;

GUEST_FUNCTION(000329C0) {
  const Matrix34 m(ctx, guest::Arg(ctx, 0));
  const uint32_t dst = guest::Arg(ctx, 1);
  const Real det = m[0] * m[5] * m[10] + m[1] * m[6] * m[8] + m[2] * m[4] * m[9] -
                   m[2] * m[5] * m[8] - m[1] * m[4] * m[10] - m[0] * m[6] * m[9];
  if (det == Fld(ctx, kZero)) {
    ctx.eax = 0;
    guest::Return(ctx);
    return;
  }
  const Real i = Fld(ctx, kUnit) / det;
  // The linear part is stored before the translation reads it back.
  const Real r[9] = {
      ((m[5] * m[10] - m[6] * m[9]) * i).Stored(), ((m[2] * m[9] - m[1] * m[10]) * i).Stored(),
      ((m[1] * m[6] - m[2] * m[5]) * i).Stored(),  ((m[6] * m[8] - m[4] * m[10]) * i).Stored(),
      ((m[0] * m[10] - m[2] * m[8]) * i).Stored(), ((m[2] * m[4] - m[0] * m[6]) * i).Stored(),
      ((m[4] * m[9] - m[5] * m[8]) * i).Stored(),  ((m[1] * m[8] - m[0] * m[9]) * i).Stored(),
      ((m[0] * m[5] - m[1] * m[4]) * i).Stored(),
  };
  for (int row = 0; row < 3; ++row) {
    const Real a = r[3 * row], b = r[3 * row + 1], c = r[3 * row + 2];
    const uint32_t to = dst + 16 * row;
    Fstp(to, a);
    Fstp(to + 4, b);
    Fstp(to + 8, c);
    Fstp(to + 12, -(a * m[3] + b * m[7] + c * m[11]));
  }
  ctx.eax = 1;
  guest::Return(ctx);
}
