// Game angles (65536 units a turn, looked up in the sine table) into unit
// directions, and orientations built around a direction.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(0009D830);  // (out, polar, azimuth): unit direction of two float angles
GUEST_DECLARE(0009D8C0);  // (out, a, b): the unit direction of two binary angles
GUEST_DECLARE(0009D930);  // (out, a, b): the same, other arrangement
GUEST_DECLARE(0009DE40);  // (out, v): a frame whose second column is v
GUEST_DECLARE(0009E000);  // (matrix, direction): rotation part from the direction
GUEST_DECLARE(0009E1F0);  // (m, axis word, v): the chosen axis of m follows v
GUEST_DECLARE(0009D9A0);  // (out, src): two float angles already in angle units into a direction
