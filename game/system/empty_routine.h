// The game's routine that does nothing. The released game stores its address
// as a handler that has no work and calls it where a diagnostic print was
// compiled out; the fighters' small commands hold its body.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace game {

constexpr uint32_t kEmptyRoutine = 0x5A1F0;

}  // namespace game

GUEST_DECLARE(0005A1F0);  // (...): does nothing
