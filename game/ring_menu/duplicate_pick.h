// The duplicate-pick check.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(0005E730);
