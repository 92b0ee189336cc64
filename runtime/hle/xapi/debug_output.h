// The system library's debug output of a 0-terminated text, as the game calls it.
#pragma once

#include "runtime/cpu/guest_function.h"

// stdcall (text): on the console a debug-service interrupt and a breakpoint;
// here the text is logged and the run ends with the guest trap.
GUEST_DECLARE(000DDAE0);
