// Vectors to angles and angles to vectors.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(00079C50);  // heading of a vector's x and z
GUEST_DECLARE(00079CA0);  // (out, yaw, pitch): the direction of the two angles
GUEST_DECLARE(00079D10);  // (out, v): angles of a direction
GUEST_DECLARE(00079D80);  // (out, v): tilt and turn of a direction
