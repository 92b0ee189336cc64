// The character logic's effect events and contact flashes.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(00045280);  // () -> the broadcast's result: every effect ends
GUEST_DECLARE(000452A0);  // (target, code, message, limit) -> the send's result
GUEST_DECLARE(000452D0);  // (actor): event 16 with the actor and its part 5
GUEST_DECLARE(00045810);  // (actor, part): event 3 with the part's matrix
GUEST_DECLARE(00045320);  // (actor, position, a, b, amount): contact flashes
GUEST_DECLARE(00045410);  // contact flashes
GUEST_DECLARE(000456A0);  // contact flashes
