// The system library's contiguous physical allocation, as the game calls it.
#pragma once

#include "runtime/cpu/guest_function.h"

// stdcall (size, highest acceptable physical address, alignment, protection)
// -> guest address of zero-filled contiguous memory, 0 when there is no room.
GUEST_DECLARE(000DDB17);
