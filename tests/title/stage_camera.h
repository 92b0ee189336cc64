// The second stage's introduction: before the camera's program takes up the
// combatant camera, on that stage it flies the path camera from high over
// the floor's corner down to the fighters' side, and the combatant camera
// takes over where the path ends.
#pragma once

#include "tests/harness/script_builder.h"

namespace title {

// Emits, for the camera's program (`record` its CameraRecord, `view` a
// register for the view): on the second stage, the path camera's flight,
// one update and application a frame until both paths have ended; on any
// other stage nothing. Uses r19 and r21.
void StageIntroduction(scriptbuild::ScriptImage& img, const scriptbuild::Operand& record,
                       const scriptbuild::Operand& view);

}  // namespace title
