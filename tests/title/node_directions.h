// The node directions (title_builder --node-directions): once the round's
// object scripts have started, the round's program makes a pivot, a model
// of its own in the fighters' common file whose bar stands on a node with
// a controller chain of one expression. It switches that controller off
// and on again through the node-program commands, draws the pivot, and
// makes an object-script group whose one entry is the pivot: its thread
// takes an item override onto the group's list, launches the pivot's root
// along directions drawn from angles (at random, and within a cone), and
// every frame turns the bar's bind matrix towards a direction (through the
// matrix family, and again through the node-index family), marks the bar's
// node changed and refreshes the pivot, so that the bar leans; once the
// first fighter has its figure, it puts a glow, a lightning trail and a
// swept ribbon in the screen look at the fighter's right arm. A title built without the option
// emits none of it.
#pragma once

#include <string>

#include "tests/harness/script_builder.h"
#include "tests/title/fighters.h"

namespace title {

// Where the code lies in the round's program image, after the other
// options' rooms (the camera checks' last), and the group's object script
// after it; a title built with the option has a program that much longer.
constexpr uint32_t kNodeDirectionsOffset = 0x3000, kNodeDirectionsScript = 0x3100,
                   kNodeDirectionsEnd = 0x3400;

// Adds the pivot's model to `file` (the fighters' common file, which every
// round reads) and writes the image tables its group's script reads.
void AddNodeDirections(Banks& banks, const std::string& file);

// Emits, for the round's program once the object scripts have started:
// the set-up above. Uses r14, r19, r21 and r2 to r4, which keep the
// pivot's entry, the group and the pivot for the round.
void NodeDirections(scriptbuild::ScriptImage& img);

// Emits, for the round's end: the group leaves at once (before the object
// scripts stop), without giving its entry back.
void EndNodeDirections(scriptbuild::ScriptImage& img);

// Emits, once the object scripts have stopped: the pivot's entry is
// destroyed, which releases the pivot.
void ReleaseNodeDirections(scriptbuild::ScriptImage& img);

}  // namespace title
