// The fighters against the stage's walls.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(0004E7B0);  // (actor): both fighters against the walls, then both models moved
