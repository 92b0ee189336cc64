// Axes named by a letter ('X' ..
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(000BFEA0);  // (matrix, letter, out): the axis column
GUEST_DECLARE(000C0230);  // (out, v, letter): normalise, the letter's axis for zero
