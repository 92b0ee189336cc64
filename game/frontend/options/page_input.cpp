/*
 * Reads the menu pads for the open option page and turns them into cursor moves, value steps and a
 * delayed close, all kept in the ScreenRecord. A step taken by the page pulses an arrow, and a
 * cursor move redraws the page. Using or leaving an item restarts a track on its element and sets
 * the countdown, which the dispatcher runs down before it calls the page again. Closing also sets
 * a flag, so the page's next step can tell a finished close from a finished wait.
 */
#include "game/frontend/options/page_input.h"

#include "game/frontend/neighbours.h"
#include "game/frontend/options/option_pages.h"
#include "game/frontend/options/page_widgets.h"
#include "game/frontend/screens.h"
#include "game/frontend/ui_anim_element.h"
#include "runtime/cpu/guest_call.h"

namespace frontend::options::page_input {

namespace {
constexpr uint32_t kUseFrames = 6, kLeaveFrames = 24;
}  // namespace

uint32_t Repeated() {
  return guest::Read32(frontend::kPadRepeat);
}
uint32_t Pressed() {
  return guest::Read32(frontend::kPadPressed);
}

int32_t Cursor(uint32_t record) {
  return static_cast<int32_t>(guest::Read32(record + page::kCursorRow));
}
void SetCursor(uint32_t record, int32_t row) {
  guest::Write32(record + page::kCursorRow, static_cast<uint32_t>(row));
}
// Item 0 is the title and rows start at 1; the last slot is item 22, at 212 + 4 * 22 = 300.
uint32_t Element(uint32_t record, uint32_t item) {
  return guest::Read32(record + page::kRows + 4 * item);
}
bool HasFlag(uint32_t record, uint32_t bit) {
  return (guest::Read32(record + page::kFlags) & bit) != 0;
}
void SetFlag(uint32_t record, uint32_t bit, bool on) {
  const uint32_t flags = guest::Read32(record + page::kFlags);
  guest::Write32(record + page::kFlags, on ? flags | bit : flags & ~bit);
}

void Redraw(X86Context& ctx, uint32_t record, uint32_t argument) {
  guest::Call(ctx, sub_000809F0, {argument}, {.eax = record, .ecx = 0});
  guest::Call(ctx, sub_0007FE80, {0}, {.eax = 0, .ecx = record, .edx = 2});
  guest::Call(ctx, sub_0007F330, {0}, {.eax = record, .ecx = 0, .edx = 1});
}

// The arrow is passed apart from the direction because a caller's left step may be positive, so
// the sign does not tell the side pressed.
bool StepValue(X86Context& ctx, uint32_t record, uint32_t argument, int32_t direction,
               bool left_arrow) {
  const uint32_t taken =
      guest::Call(ctx, sub_00085770, {argument, static_cast<uint32_t>(direction)},
                  {.eax = 0, .ecx = 0, .edx = record});
  if (taken == 0) return false;
  guest::Call(ctx, sub_0007FE80, {0}, {.eax = 0, .ecx = record, .edx = left_arrow ? 3u : 4u});
  return true;
}

void StepOnPads(X86Context& ctx, uint32_t record, uint32_t argument, uint32_t pads,
                int32_t left_step) {
  // Left wins when both sides are set.
  if (pads & kPadLeft) {
    StepValue(ctx, record, argument, left_step, true);
  } else if (pads & kPadRight) {
    StepValue(ctx, record, argument, 1, false);
  }
}

// Wraps before asking `skip`: with last = 5, row 5 down gives 6, then 1, and row 1 up gives 0,
// then 5. `skip` must let at least one row through, or the loop does not end.
int32_t NextRow(int32_t row, int32_t step, int32_t last, bool (*skip)(int32_t)) {
  do {
    row += step;
    if (row < 1) row = last;
    if (row > last) row = 1;
  } while (skip != nullptr && skip(row));
  return row;
}

int32_t CursorAndValuePads(X86Context& ctx, uint32_t record, uint32_t argument, int32_t last,
                           bool (*skip)(int32_t), int32_t left_step) {
  const uint32_t delay = guest::Read32(record + page::kInputDelay);
  if (delay != 0) {
    guest::Write32(record + page::kInputDelay, delay - 1);
    return 0;
  }
  const uint32_t pads = Repeated();
  int32_t step = 0;
  // A vertical move takes the whole frame, so left and right are not read with it.
  if (pads & frontend::kPadUp) {
    step = -1;
  } else if (pads & frontend::kPadDown) {
    step = 1;
  } else {
    StepOnPads(ctx, record, argument, pads, left_step);
    return 0;
  }
  SetCursor(record, NextRow(Cursor(record), step, last, skip));
  Redraw(ctx, record, argument);
  return step;
}

void CancelToLeave(X86Context& ctx, uint32_t record, uint32_t argument, int32_t leave_item) {
  frontend::MenuSound(ctx, kCancelSound);
  SetCursor(record, leave_item);
  Redraw(ctx, record, argument);
}

bool Leaves(X86Context& ctx, uint32_t record, uint32_t argument, int32_t leave_item) {
  const uint32_t pressed = Pressed();
  if (pressed & frontend::kPadCancel) {
    // Moves the cursor first, so the leave item is highlighted while its track plays.
    CancelToLeave(ctx, record, argument, leave_item);
  } else if ((pressed & frontend::kPadConfirm) && Cursor(record) == leave_item) {
    frontend::MenuSound(ctx, kConfirmSound);
  } else {
    return false;
  }
  StartClosing(record, leave_item);
  return true;
}

// Sets no flag, unlike StartClosing, so the page stays open after the wait.
void UseItem(uint32_t record, uint32_t item) {
  ui_anim::Restart(Element(record, item), guest::Read32(record + page::kUsedTrack));
  guest::Write32(record + page::kCountdown, kUseFrames);
}

void StartClosing(uint32_t record, uint32_t leave_item) {
  ui_anim::Restart(Element(record, leave_item), guest::Read32(record + page::kChosenTrack));
  SetFlag(record, kClosing, true);
  guest::Write32(record + page::kCountdown, kLeaveFrames);
}

void HideArrows(uint32_t record) {
  Show(guest::Read32(record + page::kLeftArrow), false);
  Show(guest::Read32(record + page::kRightArrow), false);
}

}  // namespace frontend::options::page_input
