// The rise factor a hit or a clash gives the side it throws (ActorRecord
// +468): normalised by that side's weight and capped, as both hits and
// clashes store it.
#pragma once

#include <cstdint>

#include "game/actors/actor_record.h"
#include "game/maths/guest_floats.h"

namespace game::actors {

constexpr uint32_t kRiseZero = 0x13FC68, kRiseNorm = 0x142AB0, kRiseLimit = 0x142AAC;

// True when the rise differs from the image's zero (unordered counts).
inline bool RiseSet(X86Context& ctx, uint32_t actor) {
  return !(maths::Fld(ctx, actor + kActorRise) == maths::Fld(ctx, kRiseZero));
}

// Below zero counts as zero; then × norm / weight, 7.5 past the limit.
inline void NormaliseRise(X86Context& ctx, uint32_t actor) {
  maths::Real rise = maths::Fld(ctx, actor + kActorRise);
  if (rise < maths::Fld(ctx, kRiseZero)) rise = maths::Real(ctx, 0.0);
  maths::Real v = rise * maths::Fld(ctx, kRiseNorm) /
                  maths::Real(ctx, static_cast<int32_t>(guest::Read32(actor + kActorWeight)));
  if (v > maths::Fld(ctx, kRiseLimit)) v = maths::Real(ctx, 7.5);
  maths::Fstp(actor + kActorRise, v);
}

}  // namespace game::actors
