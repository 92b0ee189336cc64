// Vector and matrix helpers of the float families.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(000922E0);  // (dst, src, s): dst = src x (N / s)
GUEST_DECLARE(00092340);  // (m, n, v): column n of m = v
GUEST_DECLARE(000923A0);  // (dst, nd, ns, src)
GUEST_DECLARE(000945E0);  // (out, a, b): component product
GUEST_DECLARE(00094610);  // (m, n, v): pure translation by v
GUEST_DECLARE(000946F0);  // (out, v): nudged normalisation
