// Where the device keeps the vertical-blank callback that the graphics
// library's store sets and the vertical-blank thread calls.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(000EB020);  // stdcall (routine): stores the callback

namespace d3d {
constexpr uint32_t kVerticalBlankCallback = 0xFC148;
}  // namespace d3d
