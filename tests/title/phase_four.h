// A port that joins during a round (title_builder --setup-paths): the
// set-up's join reaction of a round is then its phase-4 step, which a
// set-up marked 0x04 or 0x08 (the round start's flags 8, the hold on the
// ports ended by round_status.h) answers by entering phase 4. The round's
// program watches for it every frame and then ends the round at once: it
// gives the round's resources back as at a round's end, asks the set-up to
// move on, whose phase machine takes a stage or a round by the ports in
// play, tells every task the round is over and ends. A title built without
// the option emits none of it.
#pragma once

#include <cstdint>

#include "tests/harness/script_builder.h"

namespace title {

// Where the round's end lies in the round's program image, in the
// two-object scene's room after its code.
constexpr uint32_t kPhaseFourOffset = 0x3E00, kPhaseFourEnd = 0x4000;

// Emits, in the round's frame loop: to `release` (where the round gives its
// resources back) when the set-up is in phase 4.
void LeaveAtPhaseFour(scriptbuild::ScriptImage& img, scriptbuild::Label release);
// Emits, once the round's resources are given back: when the set-up is in
// phase 4, the request, the round's end and the thread's end.
void EndAtPhaseFour(scriptbuild::ScriptImage& img);

}  // namespace title
