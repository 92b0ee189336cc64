// Node-matrix builders: the Euler rotation Rz·Ry·Rx, the node matrix of a
// node with Euler angles or a quaternion, compensating the scale the parent
// chain accumulated, and the weighted sum the mesh code accumulates with.
#include "game/scene/matrix_builders.h"

#include "game/maths/guest_floats.h"
#include "game/maths/matrix_basic.h"
#include "game/maths/matrix_product.h"
#include "runtime/cpu/guest_call.h"

using namespace maths;
using namespace game::scene;

GUEST_DECLARE(00032E00);  // (out, quaternion)

namespace {

// The nine elements of Rz·Ry·Rx, row by row.
struct Rotation {
  Real e[9];
};

Rotation EulerRotation(const X86Context& ctx, uint32_t angles) {
  const Vec3 a = LoadVec3(ctx, angles);
  const Real sx = Sin(a.x), cx = Cos(a.x), sy = Sin(a.y), cy = Cos(a.y), sz = Sin(a.z),
             cz = Cos(a.z);
  return {{cy * cz, sx * sy * cz - cx * sz, cx * sy * cz + sx * sz,  //
           cy * sz, sx * sy * sz + cx * cz, cx * sy * sz - sx * cz,  //
           -sy, sx * cy, cx * cy}};
}

// A factor of the quaternion builder: out = m · out, m built at `tmp`.
void MultiplyOnLeft(X86Context& ctx, uint32_t tmp, uint32_t out) {
  guest::Call(ctx, sub_00032870, {tmp, out, out});
}

}  // namespace

GUEST_FUNCTION(0001BAE0) {
  const Rotation r = EulerRotation(ctx, guest::Arg(ctx, 1));
  StoreLinear(guest::Arg(ctx, 0), r.e);
  guest::Return(ctx);
}

// (out, scale, angles, translation, parent scale or 0). With a parent record
// the rotation acts in the frame of the parent's accumulated scale; the
// diagonal carries no factor k.
GUEST_FUNCTION(0001BB90) {
  const uint32_t out = guest::Arg(ctx, 0), p = guest::Arg(ctx, 4);
  const Vec3 s = LoadVec3(ctx, guest::Arg(ctx, 1));
  const Vec3 t = LoadVec3(ctx, guest::Arg(ctx, 3));
  const Rotation r = EulerRotation(ctx, guest::Arg(ctx, 2));
  const Real sv[3] = {s.x, s.y, s.z};
  const Real tv[3] = {t.x, t.y, t.z};
  if (p == 0) {
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) Fstp(out + 16 * i + 4 * j, r.e[3 * i + j] * sv[j]);
    }
  } else {
    const Vec3 pp = LoadVec3(ctx, p);
    const Real pv[3] = {pp.x, pp.y, pp.z};
    const Real k(ctx, guest::ReadF64(kParentScaleNumerator));
    for (int i = 0; i < 3; ++i) {
      const Real inverse = k / pv[i];
      for (int j = 0; j < 3; ++j) {
        const Real e = r.e[3 * i + j] * sv[j];
        Fstp(out + 16 * i + 4 * j, i == j ? e : e * pv[j] * inverse);
      }
    }
  }
  for (int i = 0; i < 3; ++i) Fstp(out + 16 * i + 12, tv[i]);
  guest::Return(ctx);
}

// (out, scale, quaternion, translation, parent scale or 0): the same node
// matrix from successive products through the matrix library, each factor
// multiplied on the left.
GUEST_FUNCTION(0001BD20) {
  const uint32_t out = guest::Arg(ctx, 0), scale = guest::Arg(ctx, 1), q = guest::Arg(ctx, 2);
  const uint32_t t = guest::Arg(ctx, 3), p = guest::Arg(ctx, 4);
  ctx.esp -= 48;
  const uint32_t tmp = ctx.esp;
  guest::Call(ctx, sub_00032DC0,
              {out, guest::Read32(scale), guest::Read32(scale + 4), guest::Read32(scale + 8)});
  if (p != 0) {
    guest::Call(ctx, sub_00032DC0,
                {tmp, guest::Read32(p), guest::Read32(p + 4), guest::Read32(p + 8)});
    MultiplyOnLeft(ctx, tmp, out);
  }
  guest::Call(ctx, sub_00032E00, {tmp, q});
  MultiplyOnLeft(ctx, tmp, out);
  if (p != 0) {
    const Real k(ctx, guest::ReadF64(kParentScaleNumerator));
    guest::Call(ctx, sub_00032DC0,
                {tmp, guest::F((k / Fld(ctx, p)).f32()), guest::F((k / Fld(ctx, p + 4)).f32()),
                 guest::F((k / Fld(ctx, p + 8)).f32())});
    MultiplyOnLeft(ctx, tmp, out);
  }
  guest::Call(ctx, sub_00032D80,
              {tmp, guest::Read32(t), guest::Read32(t + 4), guest::Read32(t + 8)});
  MultiplyOnLeft(ctx, tmp, out);
  ctx.esp += 48;
  guest::Return(ctx);
}

// (float w, a, b, out): every element read before any is written.
GUEST_FUNCTION(0001BE00) {
  const Real w = FloatArg(ctx, 0);
  const Matrix34 a(ctx, guest::Arg(ctx, 1)), b(ctx, guest::Arg(ctx, 2));
  const uint32_t out = guest::Arg(ctx, 3);
  for (int i = 0; i < 12; ++i) Fstp(out + 4 * i, w * a[i] + b[i]);
  guest::Return(ctx);
}
