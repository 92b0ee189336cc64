// Routines inside the graphics library that the replacements call by name:
// the one that gives a new device its default states, and the library's own
// reference counting of the resources its bindings hold. Each is a host
// stand-in registered at the library's address, so a call by address finds
// the same routine; like every stand-in it is a GUEST_FUNCTION, whose name
// a test binary may define again.
#pragma once

#include "runtime/cpu/guest_function.h"

// stdcall () -> 0: every render state, texture-stage state, transform,
// texture stage and the screen-space offset at its default, set through the
// replacements of the setters.
GUEST_DECLARE(000F17F0);
// stdcall (resource or 0) -> 0: one more reference, counted in the low 16
// bits of the resource's common word.
GUEST_DECLARE(000ECFC0);
// stdcall (resource or 0) -> 0: one reference less; a texture the library
// stand-ins made is freed when its count reaches 0.
GUEST_DECLARE(000ED0C0);
