// The node effects' routines that other code calls.
#pragma once

#include "runtime/cpu/guest_function.h"

// (value, argument) -> the script task started, or 0: the start-up that
// shares the node effects' stretch of code (the set-up starts the ranking
// name entry through it, with the port record and the ranking kind).
GUEST_DECLARE(00046150);
