// The float helpers the effect routines share: x87 values of guest floats,
// the game's random float, the unrounded two-argument arctangent and the
// image constants by name.
#pragma once

#include <cmath>

#include "game/effects/effect_system.h"
#include "game/effects/neighbours.h"
#include "game/maths/guest_floats.h"
#include "game/maths/normalise.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/guest_call.h"

namespace game::effects {

using maths::Fld;
using maths::Fstp;
using maths::Real;
using maths::Vec3;

// A fresh r in [0, 1) from the game's generator.
inline Real Random(X86Context& ctx) {
  return Real(ctx, guest::CallFloat(ctx, sub_0001D8F0));
}
// fpatan: not affected by the precision control.
inline Real Atan2(const X86Context& ctx, Real y, Real x) {
  return Real(ctx, std::atan2(y.value(), x.value()));
}
inline Real Zero(const X86Context& ctx) {
  return Fld(ctx, kZero);
}
inline Real Threshold(const X86Context& ctx) {
  return Fld(ctx, kThreshold);
}
inline Real Epsilon(const X86Context& ctx) {
  return Real(ctx, guest::ReadF64(kEpsilon));
}
// atan2(y, x), or the quarter turn by the sign of y when |x| is tiny.
inline Real QuarterAngle(const X86Context& ctx, Real y, Real x) {
  if (maths::Abs(x) < Epsilon(ctx))
    return y < Zero(ctx) ? Fld(ctx, kQuarterBelow) : Fld(ctx, kQuarterAbove);
  return Atan2(ctx, y, x);
}
// Column c of a node's world rotation, normalised.
inline Vec3 UnitColumn(const X86Context& ctx, uint32_t node, uint32_t c) {
  const uint32_t m = node + scene::kWorld;
  Vec3 v = maths::Stored({Fld(ctx, m + 4 * c), Fld(ctx, m + 16 + 4 * c), Fld(ctx, m + 32 + 4 * c)});
  maths::Normalise(ctx, v);
  return maths::Stored(v);
}
inline Vec3 Translation(const X86Context& ctx, uint32_t node) {
  using scene::kWorld;
  return {Fld(ctx, node + kWorld + 12), Fld(ctx, node + kWorld + 28), Fld(ctx, node + kWorld + 44)};
}

}  // namespace game::effects
