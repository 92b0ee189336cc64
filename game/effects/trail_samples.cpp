/*
 * Blends three positions into count evenly stepped samples and stores them in a ring, returning
 * the next write index for the caller to pass back.
 */
#include "game/effects/trail_samples.h"

#include "game/effects/effect_object.h"

namespace game::effects {

using maths::Fld;
using maths::Real;
using maths::Vec3;

int32_t WriteTrailSamples(const X86Context& ctx, uint32_t ring, int32_t cap, int32_t w,
                          const Vec3& p0, const Vec3& p1, const Vec3& n, int32_t count) {
  const Real u = Fld(ctx, object::kUnit), h = Fld(ctx, object::kHalf);
  const Real step = u / Real(ctx, count);
  for (int32_t k = 1; k <= count; ++k) {
    const Real t = Real(ctx, k) * step, rest = u - t;
    const Real w0 = rest * rest * h, w1 = t * rest + h, w2 = t * t * h;
    maths::StoreVec3(RingEntry(ring, w),
                     {w0 * p0.x + w1 * p1.x + w2 * n.x, w0 * p0.y + w1 * p1.y + w2 * n.y,
                      w0 * p0.z + w1 * p1.z + w2 * n.z});
    // Wraps within the ring: with cap 20, index 19 is followed by 0, overwriting what was there.
    w = (w + 1) % cap;
  }
  return w;
}

}  // namespace game::effects
