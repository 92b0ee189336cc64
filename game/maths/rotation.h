// Rotation matrices.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(00032C80);  // (out, axis, radians): rotation about an axis
GUEST_DECLARE(000331E0);  // (out, axis letter, angle): rotation
