// Float-to-integer the way the game converts: through the run-time library's
// conversion, which truncates toward zero.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"

namespace pads {

int32_t Truncate(X86Context& ctx, double value);

}  // namespace pads
