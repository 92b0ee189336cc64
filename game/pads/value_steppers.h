// Value steppers.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(0007A610);  // value stepper (value, min, max, flags) -> changed
