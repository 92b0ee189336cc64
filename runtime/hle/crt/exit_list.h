// The run-time library's exit list and exception frame handler, as the
// game's static initialisers and translated routines call them.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(000E40CF);  // cdecl atexit(routine) -> 0
GUEST_DECLARE(000E420D);  // the exception frame handler: ends in the guest trap

namespace crt {
// The routines registered with the exit list, oldest first.
std::vector<uint32_t> ExitRoutines();
}  // namespace crt
