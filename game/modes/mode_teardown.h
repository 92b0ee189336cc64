// The tear-down every mode handler shares after its frame loop.
#pragma once

#include "runtime/cpu/context.h"

namespace game::modes {

// The layer, optionally the pad recorder, the two-dimensional system and the
// resource-cache entries of the mode.
void TearDownMode(X86Context& ctx, bool stop_pad_recorder);

}  // namespace game::modes
