// The sound library's stream volume call, as the game calls it.
#pragma once

#include "runtime/cpu/guest_function.h"

// stdcall (stream, attenuation in hundredths of a decibel).
GUEST_DECLARE(000FD7BD);
