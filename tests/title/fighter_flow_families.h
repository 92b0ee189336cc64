// The effect-object move's hold, counted once more through the families a
// character program steers itself with. The thread starts itself again and
// names itself in stops, which leave it running; the integer vectors carry
// the count through the script stack, a sum and a difference, a column
// copy and its conversion to floats, and the float vectors move it through
// the stack four words at a time, divide and clamp it; the flow commands
// then rebuild it through a call and its return, a loop with its set-up
// and end, a counted loop, switch jumps and calls and every conditional
// jump, call and return. Each wrong answer adds a thousand frames to the
// count, which the bar the move draws shows (fighter_move_overlay.h).
#pragma once

#include "tests/harness/script_builder.h"

namespace title {

// Emits: `held` is recounted through the families above (it holds the
// count on entry). Uses r16, r17, r18, r19, r20 and r21.
void HoldThroughFlowFamilies(scriptbuild::ScriptImage& img, const scriptbuild::Operand& held);

}  // namespace title
