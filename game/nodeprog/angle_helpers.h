// Angle and orientation helpers of the node programs, also used by the float
// vector family and the overlay's display-record drawers.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(000ABD50);  // (dst, src): direction from two float angles
GUEST_DECLARE(000AC2F0);  // (v, out): orientation matrix
