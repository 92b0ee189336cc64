// The run-time library's power function, as the game calls it.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(000E3584);  // x in ST(1), y in ST(0) -> ST(0) pow(x, y), one popped
