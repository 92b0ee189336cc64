// The fake of the vector add the actor families reach by address (the
// other by-address neighbours are plain recorders).
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"

namespace actor_test {
// out := a + b on three floats, logged as "3C440".
void VectorAdd(X86Context& ctx, uint8_t*);
}  // namespace actor_test
