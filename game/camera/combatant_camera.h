// The combatant camera's focus point, which the view depth uses as well.
#pragma once

#include <cstdint>

#include "game/camera/camera_maths.h"
#include "runtime/cpu/guest_function.h"

namespace camera {

// The point the camera frames on a combatant; (0, 10, 0) and false when the
// actor is 0 or has no model.
bool FocusPoint(const X86Context& ctx, uint32_t record, uint32_t actor, Vec3& out);

}  // namespace camera

GUEST_DECLARE(0003D0B0);  // (record, actor, out) -> eax: 1 when a focus point was written
GUEST_DECLARE(0003D1C0);  // (record, keep): side bookkeeping
