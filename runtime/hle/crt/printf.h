// The run-time library's sprintf and vsprintf, as the game calls them.
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(000E3B06);  // cdecl sprintf(buffer, format, values...) -> length
GUEST_DECLARE(000E3B5E);  // cdecl vsprintf(buffer, format, first value) -> length
