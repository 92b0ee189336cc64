// The second stage's animated parts: the beacon's value track, the banner's
// texture matrix and glow, and the two morphing blocks' key frames and
// weights all play from value nodes that only the tree's per-frame update
// walk advances. A stage's instance runs that walk when it is refreshed with
// its flag 0x40 set, so the round's program refreshes the stage every frame.
#pragma once

#include "tests/harness/script_builder.h"

namespace title {

// Emits, for the stage whose values play: the beacon's node keeps its scene
// node's own fields, so that the angle its value track writes there is not
// overwritten by the node's pose when the node is rebuilt. Uses `scratch`.
void StageAnimationSetUp(scriptbuild::ScriptImage& img, const scriptbuild::Operand& stage,
                         const scriptbuild::Operand& scratch);

// Emits: `stage` (a register holding the stage's ModelInstance) refreshed,
// when its values play (its flag 0x40, which the stage's settings set with
// its first value set): its nodes' pose changes become dirtiness and its
// tree's update walk advances every value node once.
void StageAnimationFrame(scriptbuild::ScriptImage& img, const scriptbuild::Operand& stage);

// The image data the value tracks read: the step, key-command, segment
// shape and value-reader tables.
void WriteValueTrackTables();

}  // namespace title
