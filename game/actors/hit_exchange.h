// Attack shapes and the hit exchange.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(0004D170);  // (contact set, out) -> out: mean contact point
GUEST_DECLARE(0004D460);  // chain step (actor, 0): the hit exchange of the pair
