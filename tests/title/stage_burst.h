// The crate's gauge burst: a fighter's effect-object move on the second
// stage sets the crate's scene object up again (its part whole) and fills
// its gauge; the object's update then makes the blocks of the object's
// burst model (a copy of the debris model of its own, which no entry
// draws) wobble and, once both fighters are ready, throws them apart from
// the fighters' midpoint.
#pragma once

#include "tests/harness/script_builder.h"

namespace title {

// Emits, as the object is made: the model whose parts burst (the object
// releases it with itself) and the burst's shape set. Uses r19.
void StageBurstParts(scriptbuild::ScriptImage& img, const scriptbuild::Operand& object);

// Emits, in the object's frame: for each fighter playing the effect-object
// move, the object's set-up in the title's burst mode and its gauge filled.
// Uses r21 and `scratch`.
void StageBurstOnEffectMove(scriptbuild::ScriptImage& img, const scriptbuild::Operand& object,
                            const scriptbuild::Operand& scratch);

// The image data of the set-up's modes and the burst task.
void WriteStageBurstTables();

}  // namespace title
