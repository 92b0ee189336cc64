// What the effect-object move shows over the picture while it is held,
// written each frame by the character program through the display-list
// and sprite families: a caption with the frames still held, a styled
// word, a sprite drawn by the list itself, sprites of the overlay's layers
// (one built field by field, a bar as long as the frames still held, one
// from a record in the program),
// and a sprite drawn once in the first screen quarter by a pass of its own.
#pragma once

#include <cstdint>

#include "tests/harness/script_builder.h"

namespace title {

// Emits: while `shown` holds `shown_move` and `held` is not 0, the overlay
// above is written for this frame. Uses r18, r19 and r21.
void EffectObjectMoveOverlay(scriptbuild::ScriptImage& img, const scriptbuild::Operand& shown,
                             int32_t shown_move, const scriptbuild::Operand& held);

}  // namespace title
