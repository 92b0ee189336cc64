// The run-time library's floating remainder, as the game calls it.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(000E3496);  // x in ST(1), y in ST(0) -> ST(0) fmod(x, y), one popped
