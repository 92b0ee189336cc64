// Inverses for frame-relative products and normal matrices. Both test the
// determinant of the 3x3 part against the image's singular value before they
// divide, and write nothing for a singular matrix.
#include "game/maths/guest_floats.h"
#include "game/scene/matrix_builders.h"

using namespace maths;
using namespace game::scene;

namespace {

// The cofactors of the 3x3 part, C(i, j) at 3i + j, and the determinant
// expanded along the first row.
struct Cofactors {
  Real c[9];
  Real det;
};

Cofactors CofactorsOf(const X86Context& ctx, const Matrix34& m) {
  Cofactors r{{m[5] * m[10] - m[6] * m[9], m[6] * m[8] - m[4] * m[10], m[4] * m[9] - m[5] * m[8],
               m[2] * m[9] - m[1] * m[10], m[0] * m[10] - m[2] * m[8], m[1] * m[8] - m[0] * m[9],
               m[1] * m[6] - m[2] * m[5], m[2] * m[4] - m[0] * m[6], m[0] * m[5] - m[1] * m[4]},
              Real(ctx, 0)};
  r.det = m[0] * r.c[0] + m[1] * r.c[1] + m[2] * r.c[2];
  return r;
}

}  // namespace

// (a, b, out) -> 1: out = a⁻¹·b; 0 with out untouched when a is singular.
// The product is formed whole before it is stored, so out may be a or b.
GUEST_FUNCTION(0001B520) {
  const Matrix34 a(ctx, guest::Arg(ctx, 0)), b(ctx, guest::Arg(ctx, 1));
  const uint32_t out = guest::Arg(ctx, 2);
  const Cofactors k = CofactorsOf(ctx, a);
  ctx.eax = 0;
  if (!(k.det == Fld(ctx, kSingular))) {
    const Real f = Fld(ctx, kUnit) / k.det;
    // The inverse lives in a 32-bit local matrix: the adjugate is the
    // transposed cofactor matrix.
    Real inv[12] = {Real(ctx, 0), Real(ctx, 0), Real(ctx, 0), Real(ctx, 0),
                    Real(ctx, 0), Real(ctx, 0), Real(ctx, 0), Real(ctx, 0),
                    Real(ctx, 0), Real(ctx, 0), Real(ctx, 0), Real(ctx, 0)};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) inv[4 * i + j] = (k.c[3 * j + i] * f).Stored();
    }
    for (int i = 0; i < 3; ++i) {
      inv[4 * i + 3] =
          (-(inv[4 * i] * a[3] + inv[4 * i + 1] * a[7] + inv[4 * i + 2] * a[11])).Stored();
    }
    float product[12];
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 4; ++j) {
        Real v = inv[4 * i] * b[j] + inv[4 * i + 1] * b[4 + j] + inv[4 * i + 2] * b[8 + j];
        if (j == 3) v = v + inv[4 * i + 3];
        product[4 * i + j] = v.f32();
      }
    }
    StoreMatrix34(out, product);
    ctx.eax = 1;
  }
  guest::Return(ctx);
}

// (a, out) -> 1: out's 3x3 part is the inverse transposed (cofactors times
// f / det), its translation 0; 0 with out untouched when a is singular.
GUEST_FUNCTION(0001B990) {
  const Matrix34 a(ctx, guest::Arg(ctx, 0));
  const uint32_t out = guest::Arg(ctx, 1);
  const Cofactors k = CofactorsOf(ctx, a);
  ctx.eax = 0;
  if (!(k.det == Fld(ctx, kSingular))) {
    const Real f = Fld(ctx, kUnit) / k.det;
    Real rows[9] = {k.c[0] * f, k.c[1] * f, k.c[2] * f, k.c[3] * f, k.c[4] * f,
                    k.c[5] * f, k.c[6] * f, k.c[7] * f, k.c[8] * f};
    StoreLinear(out, rows);
    ctx.eax = 1;
  }
  guest::Return(ctx);
}
