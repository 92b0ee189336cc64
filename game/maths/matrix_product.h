// Matrix products.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(00032870);  // MatrixMultiply(a, b, out): b applied first
