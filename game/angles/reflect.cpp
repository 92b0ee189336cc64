// (v, n, k): a vector moving into a surface of normal n (v·n below the
// image's zero) becomes (v + n·((v·n)·Kv))·(unit - k): with Kv = -2 the
// velocity is reflected and damped by 1 - k. Otherwise v is unchanged.
#include "game/maths/constants.h"
#include "game/maths/guest_floats.h"
#include "runtime/cpu/guest_function.h"

using namespace maths;

namespace {
constexpr uint32_t kReflection = 0x140EBC;  // Kv
}  // namespace

GUEST_FUNCTION(00079EA0) {
  const uint32_t at = guest::Arg(ctx, 0);
  const Vec3 v = LoadVec3(ctx, at), n = LoadVec3(ctx, guest::Arg(ctx, 1));
  const Real dot = Dot(v, n);
  if (dot < Fld(ctx, kZero)) {
    const Real push = dot * Fld(ctx, kReflection);
    const Real damp = Fld(ctx, kUnit) - FloatArg(ctx, 2);
    StoreVec3(at,
              {(v.x + n.x * push) * damp, (v.y + n.y * push) * damp, (v.z + n.z * push) * damp});
  }
  guest::Return(ctx);
}
