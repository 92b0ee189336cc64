// A fighter's four forms, one per phase: each brings its model, motion
// record, shape sets and timing values.
//
// ActorFormRecord (48 bytes, four at ActorRecord +68): +0 flag word merged
// into the reset word, +4 ModelInstance (0 none), +12 motion record, +20
// hurt shapes, +24 body shapes, +28 rate divisor, +32..+44 the values copied
// to the actor's +2076..+2088.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace game::actors {

constexpr uint32_t kFormFlags = 0, kFormModel = 4, kFormMotion = 12, kFormHurt = 20, kFormBody = 24,
                   kFormRate = 28, kFormValues = 32;

}  // namespace game::actors

GUEST_DECLARE(00038CA0);  // form switch (actor, state; < 0 keeps the phase)
GUEST_DECLARE(00038AE0);  // reaction test (force), actor in esi -> 1 entered
GUEST_DECLARE(00038BB0);  // reaction selector (actor, selector -1..5)
GUEST_DECLARE(00038A50);  // matched command (actor) -> command + 144, or -1
