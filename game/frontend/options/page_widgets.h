// What the option pages' widgets and their action hub share: the highlighted
// row's page, row and arrows of a ScreenRecord or of one port of the
// controller settings record, and the arrow pulse both perform.
#pragma once

#include <cstdint>

#include "game/frontend/options/option_pages.h"
#include "game/frontend/options/option_records.h"
#include "runtime/cpu/guest_function.h"

namespace frontend::options {

struct OptionRows {
  uint32_t page;
  int32_t row;
  uint32_t left, right;  // arrow elements
  uint32_t input_delay;  // address of the record's (port's) input delay
  uint32_t countdown;    // address of its countdown
};

// From the ScreenRecord when it is nonzero, else from port `port` of the
// PortMenuRecord; with neither, page and row 0 and no arrows.
OptionRows RowsOf(uint32_t screen_record, uint32_t port_menu_record, uint32_t port);

void SetColours(uint32_t element, uint32_t colour);
void Show(uint32_t element, bool shown);

// A value step's flash: with ArrowLimitWord set the arrow only turns white,
// else its width doubles back over 4 frames, white fading to orange, and the
// input waits 4 frames; the other arrow turns orange; the word is cleared.
void PulseArrow(const OptionRows& rows, bool left);

// The pages' and panels' slides, 20 frames each.
void Move(uint32_t item);
// Places the item at (32, y) on its way to (32, target y) and shows it.
void Enter(uint32_t item, int32_t size, int32_t y, int32_t target_y, uint32_t colour);
// Off the top (below 0) or the bottom edge, by the item's own height.
void Leave(uint32_t item, bool up, bool keep_x);
// Orange on the cursor row, grey elsewhere.
uint32_t RowColour(uint32_t record, int32_t row);
// The title and the 22 slots after it are shared by the pages: hidden and clear.
void HideSharedSlots(uint32_t record);
// Value texts and help lines of the page that just opened.
void Decorate(X86Context& ctx, uint32_t record, uint32_t page_number);

}  // namespace frontend::options
