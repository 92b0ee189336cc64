// The display-list pause menus (modes 2 and 3): their sub-tasks and the
// drawing they share.
#pragma once

#include <cstdint>

#include "game/overlay/overlay.h"
#include "game/pause_menus/pause_block.h"
#include "runtime/cpu/x87_real.h"

namespace pause_menus {

// A box sized for the text the format makes: op 156 (0, width - margin, y,
// 160, 18 n + 18, height, 0) for a text of n characters set in 18 x 18.
void DrawBox(X86Context& ctx, uint32_t format, uint32_t y, uint32_t height);

// Formats the image text `format` (no values) into `buffer`; its length.
uint32_t FormatText(X86Context& ctx, uint32_t buffer, uint32_t format);

// The width the text measure gives for `text` in w x h cells, truncated as
// the game does; `written` receives the float the measure wrote.
x87::Real MeasureText(X86Context& ctx, uint32_t text, uint32_t w, uint32_t h, double* written);

// The run-time conversion of an x87 value, toward zero.
int32_t Truncate(X86Context& ctx, x87::Real v);

}  // namespace pause_menus

GUEST_DECLARE(00055750);  // script screen sub-task (parent)
GUEST_DECLARE(00055780);  // confirmation sub-task (parent, pad record)
GUEST_DECLARE(00054B60);  // description panel (record, value, ignored)
