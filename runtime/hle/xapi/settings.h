// The system library's queries of console settings that the game's start-up
// makes; both go through the kernel's non-volatile setting query.
#pragma once

#include "runtime/cpu/guest_function.h"

// stdcall () -> the second byte of setting 259, or 0 when the query fails.
GUEST_DECLARE(000DF691);
// stdcall () -> setting 8 (the video flags), or 0 when the query fails.
GUEST_DECLARE(000DF648);
