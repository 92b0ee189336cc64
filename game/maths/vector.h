// The game's Vector3 routines.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(000336C0);  // point transform (matrix, vector, out)
GUEST_DECLARE(00033730);  // (m, d, out): direction transform
GUEST_DECLARE(000337A0);  // (a, b, out): a + b
GUEST_DECLARE(000337D0);  // (a, b, out): a - b
GUEST_DECLARE(00033830);  // normalise (src, dst)
GUEST_DECLARE(00033890);  // (v) -> x87 squared length
GUEST_DECLARE(000338C0);  // Length(v) -> on the x87 stack
GUEST_DECLARE(00033900);  // (a, b, out): a x b
GUEST_DECLARE(00033980);  // (&a, &b) -> distance on the x87 stack
GUEST_DECLARE(00033800);  // (v, out, s): s v
