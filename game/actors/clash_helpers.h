// Around the attack and probe shapes: the clash, the attack reset and the probe shapes.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(0004C7B0);  // (actor, keep): no attack under way
GUEST_DECLARE(0004C810);  // (actor): the probe shapes on, the first five of them off again
GUEST_DECLARE(0004C930);  // (actor): slot, marker and chain counters on the text list
