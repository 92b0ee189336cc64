// The class lookup that creation from loaded records shares.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"

namespace game::classes {

// The class a loaded record names: the factory's class for a non-zero key,
// else the class in the override word when it is set, else `fallback`.
uint32_t ClassForKey(X86Context& ctx, uint32_t key, uint32_t override_word, uint32_t fallback);

}  // namespace game::classes
