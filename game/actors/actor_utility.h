// Small routines several command families share.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(00037820);  // (t) -> the frame number of a motion time
GUEST_DECLARE(00037860);  // (shape, matrix, x, y, z, radius): a sphere on a node
