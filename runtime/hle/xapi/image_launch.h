// The system library's image launch, as the game calls it.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace xapi {
// A routine the title may install to take launches over; 0 when none.
constexpr uint32_t kImageLaunchHook = 0x14B5A8;
// The answer to a path outside the title's own drive.
constexpr uint32_t kBadLaunchPath = 87;
}  // namespace xapi

// stdcall (path or 0, launch data) -> 0 when the call comes back.
GUEST_DECLARE(000DF50B);
