// What puts a model instance on screen: an entry of the per-frame entry
// lists that carries the instance, of the model kind (whose handler draws
// the instance's node tree, with a fighter's shadow), linked into the layer
// the scene's view entry draws.
#pragma once

#include "tests/harness/script_builder.h"

namespace title {

// Emits: entry := a new model entry for `model` (a register holding a
// ModelInstance), linked for drawing. Uses r19 and r21.
void DrawModelEntry(scriptbuild::ScriptImage& img, const scriptbuild::Operand& model,
                    const scriptbuild::Operand& entry);

// Emits: entry's record destroyed, which releases the instance it carries.
void DestroyModelEntry(scriptbuild::ScriptImage& img, const scriptbuild::Operand& entry);

}  // namespace title
