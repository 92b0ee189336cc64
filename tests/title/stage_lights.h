// What the round's program does with the stage's own settings: the stage
// model's render setting (its fog) becomes the current one, the stage's
// light set goes on a light entry, whose handler updates the lights and
// uploads them every frame before the scene draws, and the model's first
// value set animates its parts. A stage without them (the first) gets none.
#pragma once

#include "tests/harness/script_builder.h"

namespace title {

// Emits: the render setting of `stage` (a register holding its
// ModelInstance) made current; entry := a light entry carrying its first
// light set, or 0 when it has none; its first value set applied, with the
// instance's tree updated every frame, when it has one. Uses r19, r21 and
// `scratch`.
void StageSettings(scriptbuild::ScriptImage& img, const scriptbuild::Operand& stage,
                   const scriptbuild::Operand& entry, const scriptbuild::Operand& scratch);

// Emits: the light entry destroyed, when there is one. Uses r21.
void DestroyStageLights(scriptbuild::ScriptImage& img, const scriptbuild::Operand& entry);

}  // namespace title
