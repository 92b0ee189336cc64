// Pause control.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(0007AA50);  // (mode): the pad driver's buffered records resynchronised
GUEST_DECLARE(0007BA50);  // (n) pause steps
GUEST_DECLARE(0007BA80);  // (mode) start the recorder or player
GUEST_DECLARE(0007BAE0);  // stop the pause service
GUEST_DECLARE(0007BB10);  // PauseStep (pad record) -> result
