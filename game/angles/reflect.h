// (v, n, k).
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(00079EA0);  // (velocity, normal, damping): reflection
