// Atan2Angle (y, x).
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(00079AB0);  // (y, x): the angle of a direction
