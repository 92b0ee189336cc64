// MatrixInverse (src, dst).
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(000329C0);  // MatrixInverse (src, dst) -> 1, or 0 with dst untouched
