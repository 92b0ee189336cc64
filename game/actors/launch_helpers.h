// Small routines around a hit.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(0004B1F0);  // launches (opponent, actor)
GUEST_DECLARE(0004B300);
GUEST_DECLARE(0004B3A0);
GUEST_DECLARE(0004B480);
GUEST_DECLARE(0004B810);
GUEST_DECLARE(0004B8D0);  // (actor, imm) -> result
