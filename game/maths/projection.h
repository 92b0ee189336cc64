// Projection matrices (Matrix44, depth 0 at near and 1 at far for the
// perspective forms).
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(00033210);  // off-centre perspective (out, top, bottom, left, right, near, far)
GUEST_DECLARE(000332B0);  // perspective (out, angle, aspect, near, far)
GUEST_DECLARE(00033330);  // orthographic (out, top, bottom, left, right, near, far)
