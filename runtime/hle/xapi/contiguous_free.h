// The system library's release of contiguous memory, as the game calls it.
#pragma once

#include "runtime/cpu/guest_function.h"

// stdcall (address of a block from the contiguous allocation); 0 is ignored.
GUEST_DECLARE(000DDB5A);
