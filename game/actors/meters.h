// The two meters of a fighter: damage (counted up toward the limit) and the
// gauge (0..15359; -1 exhausted, -2 off until the next round).
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace game::actors {

constexpr int32_t kGaugeFull = 15359, kGaugeHalf = 7680;
constexpr int32_t kGaugeExhausted = -1, kGaugeOff = -2;

}  // namespace game::actors

GUEST_DECLARE(0004ED70);  // round reset (actor, kind)
GUEST_DECLARE(0004F220);  // per-frame update (actor) -> 1 at a knock-out
GUEST_DECLARE(0004EF50);  // recovery (actor, amount)
GUEST_DECLARE(0004EE80);  // damage for a full gauge (actor)
GUEST_DECLARE(0004F050);  // scaled gauge gain (actor, amount)
GUEST_DECLARE(0004EDE0);  // gauge change (actor, amount)
GUEST_DECLARE(0004EE30);  // gauge feed (actor)
GUEST_DECLARE(0004EDA0);  // gauge at least half (actor)
GUEST_DECLARE(0004EDC0);  // gauge on (actor)
GUEST_DECLARE(0004EFD0);  // meter printout (actor)
