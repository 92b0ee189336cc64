// Matrices without arithmetic.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(000327E0);  // MatrixIdentity(out)
GUEST_DECLARE(00032810);  // (src, dst): matrix copy
GUEST_DECLARE(00032940);  // (src, dst): transposed rotation, translation 0
GUEST_DECLARE(00032D80);  // (out, x, y, z): translation
GUEST_DECLARE(00032DC0);  // (out, sx, sy, sz): scale matrix
