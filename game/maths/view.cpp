// View matrices: the camera's look-at and the projection onto a plane.
#include "game/maths/constants.h"
#include "game/maths/guest_floats.h"
#include "game/maths/normalise.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_function.h"

using namespace maths;

namespace {

void StoreRow(uint32_t out, int row, const Vec3& v, Real w) {
  StoreVec3(out + 16 * row, v);
  Fstp(out + 16 * row + 12, w);
}

}  // namespace

// MatrixLookAt (out, eye, up, target). The axes are 32-bit temporaries,
// normalised in place, so an eye at the target gives a matrix of zeros.
GUEST_FUNCTION(00032F10) {
  const Vec3 eye = LoadVec3(ctx, guest::Arg(ctx, 1));
  const Vec3 up = LoadVec3(ctx, guest::Arg(ctx, 2));
  const Vec3 target = LoadVec3(ctx, guest::Arg(ctx, 3));
  Vec3 f = Stored({eye.x - target.x, eye.y - target.y, eye.z - target.z});
  Normalise(ctx, f);
  f = Stored(f);
  Vec3 s = Stored(Cross(up, f));
  Normalise(ctx, s);
  s = Stored(s);
  const Vec3 u = Stored(Cross(f, s));
  const uint32_t out = guest::Arg(ctx, 0);
  StoreRow(out, 0, s, -Dot(s, eye));
  StoreRow(out, 1, u, -Dot(u, eye));
  StoreRow(out, 2, f, -Dot(f, eye));
  guest::Return(ctx);
}

// (out, direction, normal, point, mode): mode 0 maps X to X - D·(n·X + d),
// the point of the plane n·X + d = 0 reached from X along the direction.
GUEST_FUNCTION(000333D0) {
  const uint32_t out = guest::Arg(ctx, 0);
  const uint32_t mode = guest::Arg(ctx, 4);
  if (mode != 0) {
    // A form the game never asks for: the matrix is left as it was.
    logx::Write(logx::kError, "plane projection: mode %u is not supported", mode);
    guest::Return(ctx);
    return;
  }
  const Vec3 n = LoadVec3(ctx, guest::Arg(ctx, 2));
  const Vec3 p = LoadVec3(ctx, guest::Arg(ctx, 3));
  const Real d = -Dot(n, p);
  Vec3 dir = LoadVec3(ctx, guest::Arg(ctx, 1));
  Normalise(ctx, dir);
  dir = Stored(dir);
  const Real k = Fld(ctx, kUnit) / Dot(n, dir);
  const Vec3 D = {dir.x * k, dir.y * k, dir.z * k};
  const Real one = Fld(ctx, kUnit);
  const Real rows[3][4] = {
      {one - n.x * D.x, -(n.y * D.x), -(n.z * D.x), -(d * D.x)},
      {-(n.x * D.y), one - n.y * D.y, -(n.z * D.y), -(d * D.y)},
      {-(n.x * D.z), -(n.y * D.z), one - n.z * D.z, -(d * D.z)},
  };
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) Fstp(out + 16 * r + 4 * c, rows[r][c]);
  }
  guest::Return(ctx);
}
