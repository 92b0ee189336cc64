// What the option pages' per-frame steps share: the cursor redraw after a
// move, a value step with its arrow pulse, the tracks an item's element
// plays when it is used or left, and the menu pad words they read.
#pragma once

#include <cstdint>

#include "game/frontend/options/option_pages.h"
#include "game/frontend/options/option_records.h"
#include "runtime/cpu/guest_function.h"

namespace frontend::options::page_input {

// Repeat, held and new-press words of all pads together.
uint32_t Repeated();
uint32_t Pressed();

int32_t Cursor(uint32_t record);
void SetCursor(uint32_t record, int32_t row);
uint32_t Element(uint32_t record, uint32_t item);
bool HasFlag(uint32_t record, uint32_t bit);
void SetFlag(uint32_t record, uint32_t bit, bool on);

// Colours, arrows and help lines of the row the cursor moved to.
void Redraw(X86Context& ctx, uint32_t record, uint32_t argument);
// Steps the highlighted item by `direction` and pulses the arrow of
// `left_arrow`; true when the page took the step.
bool StepValue(X86Context& ctx, uint32_t record, uint32_t argument, int32_t direction,
               bool left_arrow);
// The common left / right reading: left steps -1 (or `left_step`), right +1.
void StepOnPads(X86Context& ctx, uint32_t record, uint32_t argument, uint32_t pads,
                int32_t left_step = -1);

// The row after `row` one step up (-1) or down (+1) over rows 1..last,
// wrapping, passing over the rows `skip` names.
int32_t NextRow(int32_t row, int32_t step, int32_t last, bool (*skip)(int32_t) = nullptr);
// One frame's cursor and value pads, unless the repeat delay still runs
// (it is counted down instead): up and down move the cursor and redraw,
// left and right step the value. Returns the cursor step taken, else 0.
int32_t CursorAndValuePads(X86Context& ctx, uint32_t record, uint32_t argument, int32_t last,
                           bool (*skip)(int32_t) = nullptr, int32_t left_step = -1);
// Cancel's sound, the cursor on the leave item and the redraw.
void CancelToLeave(X86Context& ctx, uint32_t record, uint32_t argument, int32_t leave_item);

// Cancel, or confirm on the leave item, starts the page's closing; true
// when it did.
bool Leaves(X86Context& ctx, uint32_t record, uint32_t argument, int32_t leave_item);

// The item's element plays the "used" track and the page waits 6 frames.
void UseItem(uint32_t record, uint32_t item);
// The leave item's element plays the leave track; the page closes after
// 24 frames.
void StartClosing(uint32_t record, uint32_t leave_item);
void HideArrows(uint32_t record);

constexpr uint32_t kClosing = page::kChosen;  // ScreenRecord +476: the page closes
constexpr uint32_t kCancelSound = 5, kConfirmSound = 6;
constexpr uint32_t kPadLeft = 0x40004, kPadRight = 0x80008;

}  // namespace frontend::options::page_input
