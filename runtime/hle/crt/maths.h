// Replacements of the run-time library's transcendental functions, computed
// with the host's maths library directly on the guest x87 stack.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(000E3798);  // arc cosine of the x87 top, in place
GUEST_DECLARE(000E3864);  // arc sine of the x87 top, in place
