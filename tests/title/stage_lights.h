// What the round's program does with the stage's own settings: the stage
// model's render setting (its fog) becomes the current one, and the stage's
// light set goes on a light entry, whose handler updates the lights and
// uploads them every frame before the scene draws. A stage without them
// (the first) gets neither.
#pragma once

#include "tests/harness/script_builder.h"

namespace title {

// Emits: the render setting of `stage` (a register holding its
// ModelInstance) made current; lights := its first light set (0 for none);
// entry := a light entry carrying them, or 0 when there are none. Uses r19
// and r21.
void StageSettings(scriptbuild::ScriptImage& img, const scriptbuild::Operand& stage,
                   const scriptbuild::Operand& entry, const scriptbuild::Operand& lights);

// Emits: the light entry destroyed, when there is one. Uses r21.
void DestroyStageLights(scriptbuild::ScriptImage& img, const scriptbuild::Operand& entry);

}  // namespace title
