// The run-time library's character, string-search and 64-bit integer helpers
// that the game calls as routines of its own image.
#pragma once

#include "runtime/cpu/guest_function.h"

// cdecl strchr(string, character) -> the first occurrence, or 0. Searching
// for 0 finds the terminator.
GUEST_DECLARE(000E34C0);
// cdecl strstr(string, substring) -> the first occurrence, or 0.
GUEST_DECLARE(000E3C60);
// cdecl tolower(character) -> 'A'..'Z' lowered; anything else unchanged.
GUEST_DECLARE(000E3C28);
// Unsigned 64-bit division (dividend low, high, divisor low, high) -> the
// quotient in edx:eax; removes its four arguments.
GUEST_DECLARE(000E3BC0);
