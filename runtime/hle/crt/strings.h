// The run-time library's string searches, as the game calls them (cdecl).
#pragma once

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(000E34C0);  // strchr(string, character) -> address or 0
GUEST_DECLARE(000E3C60);  // strstr(string, substring) -> address or 0
