// The run-time library's heap, as the game calls it.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(000E40E1);  // cdecl malloc(size) -> address, 0 when there is no room
GUEST_DECLARE(000E40EF);  // cdecl free(address); 0 is ignored
