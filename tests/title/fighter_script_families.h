// The effect-object move's hold, counted through the script families a
// character program has besides the word family: a block of the game heap
// cleared, a matrix made identity there and copied, a vector copied, floats
// added and multiplied and turned into an integer, that integer moved
// through the 16-, 8- and 64-bit integer families, the resource cache's
// default load flags read and put back, and the block freed. The count the
// chain ends with is the move's hold, so a family that answered wrongly
// would change how long the move is held.
#pragma once

#include <cstdint>

#include "tests/harness/script_builder.h"

namespace title {

// Emits: held := `frames` (at most 255), computed through the families
// above. Uses r16, r17, r19 and r21.
void HoldThroughScriptFamilies(scriptbuild::ScriptImage& img, const scriptbuild::Operand& held,
                               int32_t frames);

}  // namespace title
