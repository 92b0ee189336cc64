// The option page's five lines.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(0005EFD0);
GUEST_DECLARE(0005F0B0);
