// The unlock options page over the main menu: a switch and the options the
// player has unlocked so far, edited in the working copy as page 9 and
// written back to GameOptions B when the page closes. Items whose unlock
// bits are still clear are left out of the list; with the switch off the
// unlocked ones are shown but the cursor passes over them.
#include <algorithm>

#include "game/frontend/drum_layout.h"
#include "game/frontend/neighbours.h"
#include "game/frontend/options/option_pages.h"
#include "game/frontend/options/page_input.h"
#include "game/frontend/options/page_widgets.h"
#include "game/frontend/screen_record.h"
#include "game/frontend/screens.h"
#include "game/frontend/ui_anim_element.h"
#include "runtime/cpu/guest_call.h"

using namespace frontend::options;
using namespace frontend::options::page_input;
namespace field = frontend::ui_anim::field;
namespace channel = frontend::ui_anim::channel;
namespace flag = frontend::ui_anim::flag;
namespace screen = frontend::screen;
namespace drum = frontend::drum;

namespace {

constexpr uint32_t kPageNumber = 9;
constexpr int32_t kLeaveItem = 9;
constexpr uint32_t kFrames = 20;
constexpr int32_t kListHeight = 312, kListTop = 48;
constexpr uint32_t kOpened = 16, kClosed = 17;
constexpr uint32_t kMenuPanelRed = 0x960000FF, kMenuPanelBlue = 0x004E4BFF;

// The bits of the unlock word one of which items 1..9 need; 0 for none.
constexpr uint32_t kItemUnlocks[] = {0, 0, 0x7, 0x38, 0xC0, 0x100, 0x200, 0x400, 0x3800, 0};

bool Unlocked(int32_t item) {
  const uint32_t bits = kItemUnlocks[item];
  return bits == 0 || (guest::Read32(kChoiceUnlocks) & bits) != 0;
}

// Items 2..8 also need the switch on before the cursor rests on them.
bool Selectable(int32_t item) {
  if (!Unlocked(item)) return false;
  return item == 1 || item == kLeaveItem || Word16(work::kOptionSwitch) != 0;
}

void Finish(X86Context& ctx) {
  ctx.eax = 0;
  guest::Return(ctx);
}

void Recolour(X86Context& ctx, uint32_t record) {
  guest::Call(ctx, sub_00085430, {record},
              {.eax = static_cast<uint32_t>(Word16(work::kOptionSwitch))});
}

void Fade(uint32_t element, uint32_t colour) {
  guest::Write32(element + field::kTargetColour, colour);
  guest::Write32(element + field::kFadeFrames, kFrames);
  frontend::ui_anim::SetBits(element, field::kChannels, channel::kFade);
}

void FadePanels(uint32_t record, uint32_t colour_a, uint32_t colour_b) {
  for (uint32_t i = 0; i < kPanelCount; ++i) {
    Fade(guest::Read32(record + kPanelsA + 4 * i), colour_a);
    Fade(guest::Read32(record + kPanelsB + 4 * i), colour_b);
  }
}

void ShowList(X86Context& ctx, uint32_t record) {
  HideSharedSlots(record);
  Enter(Element(record, 0), 22, -88, 32, kTitleBlue);
  // The load routine never leaves the line count at 0; a count below 1
  // is taken as 1 all the same rather than dividing by it.
  const int32_t lines = std::max(1, Word16(work::kUnlockRows));
  int32_t k = 0;
  for (int32_t item = 1; item <= kLeaveItem; ++item) {
    if (!Unlocked(item)) continue;
    ++k;
    Enter(Element(record, static_cast<uint32_t>(item)), 18, -72,
          kListTop + (kListHeight / lines) * k, RowColour(record, item));
  }
  Decorate(ctx, record, kPageNumber);
  Recolour(ctx, record);
}

void StoreAndHideList(X86Context& ctx, uint32_t record) {
  guest::Call(ctx, sub_0007E020, {}, {.eax = kPageNumber});
  for (uint32_t line = 0; line <= static_cast<uint32_t>(kLeaveItem); ++line)
    Leave(Element(record, line), true, true);
}

// The main menu's entries come back on their drum slots from the menu
// cursor on, fading in while the unlock list slides away.
uint32_t LabelColour(uint32_t entry, uint32_t k, uint32_t count) {
  const uint32_t divisor = (k == 1 || k + 1 == count) ? 2 : 3;
  uint32_t colour = 0;
  for (uint32_t byte = 1; byte <= 3; ++byte) {
    const uint32_t c = guest::Read8(drum::kEntryColours + 4 * entry + byte);
    colour |= (c / divisor) << (8 * byte);
  }
  return colour + drum::Slot(drum::kSecondAlpha, k);
}

void LayOutMenu(uint32_t record) {
  const uint32_t cursor = guest::Read32(record + screen::kCursor);
  const uint32_t count = guest::Read32(drum::kCount);
  uint32_t k = 0;
  for (uint32_t n = 0; n < screen::kEntries; ++n) {
    const uint32_t entry = (cursor + n) % screen::kEntries;
    if (!drum::EntryShown(entry)) continue;
    const uint32_t text = guest::Read32(screen::EntryText(record, entry));
    const uint32_t alpha = drum::Slot(drum::kFirstAlpha, k) & 0xFF;
    guest::Write32(text + field::kTargetColour,
                   (guest::Read32(text + field::kTargetColour) & ~0xFFu) | alpha);
    guest::Write32(text + field::kFadeFrames, kFrames);
    frontend::ui_anim::SetBits(text, field::kChannels, channel::kFade);
    frontend::ui_anim::ClearBits(text, field::kFlags, flag::kHidden);

    const uint32_t label = guest::Read32(screen::EntryLabel(record, entry));
    uint32_t track;
    if (k == 0) {
      guest::Write32(label + field::kColour, guest::Read32(drum::kEntryColours + 4 * entry));
      track = guest::Read32(record + screen::kCentreTrack);
    } else {
      guest::Write32(label + field::kTargetColour, LabelColour(entry, k, count));
      track = guest::Read32(record + screen::kOtherTrack);
    }
    guest::Write32(label + field::kTrackStart, track);
    guest::Write32(label + field::kTrackCursor, track);
    guest::Write32(label + field::kWait, 0);
    guest::Write32(label + field::kFadeFrames, kFrames);
    frontend::ui_anim::SetBits(label, field::kChannels, channel::kFade);
    frontend::ui_anim::ClearBits(label, field::kFlags, flag::kHidden | flag::kTrackStopped);
    ++k;
  }
}

void Close(X86Context& ctx) {
  const uint32_t record = ctx.ecx;
  guest::Call(ctx, sub_00083540, {record, 0});
  LayOutMenu(record);
  guest::Call(ctx, sub_00087A50, {}, {.eax = 0, .esi = record});
  FadePanels(record, kMenuPanelRed, kMenuPanelBlue);
  guest::Write32(record + kScreenDelay, kFrames);
  frontend::ScreenEvent(ctx, kClosed);
  Finish(ctx);
}

void MoveCursor(X86Context& ctx, uint32_t record, uint32_t argument, int32_t step) {
  int32_t item = Cursor(record);
  do {
    item += step;
    if (item < 1) item = kLeaveItem;
    if (item > kLeaveItem) item = 1;
  } while (!Selectable(item));
  SetCursor(record, item);
  Redraw(ctx, record, argument);
  Recolour(ctx, record);
}

uint32_t Step(X86Context& ctx, uint32_t record, uint32_t argument) {
  const uint32_t countdown = guest::Read32(record + page::kCountdown);
  if (countdown != 0) {
    guest::Write32(record + page::kCountdown, countdown - 1);
    return 1;
  }
  if (HasFlag(record, kClosing)) {
    guest::Write32(record + page::kPage, 0);
    SetCursor(record, kLeaveItem);
    guest::Call(ctx, sub_00087E70, {}, {.eax = 0, .ecx = record});
    SetFlag(record, kClosing, false);
    return 0;
  }
  const uint32_t delay = guest::Read32(record + page::kInputDelay);
  if (delay != 0) {
    guest::Write32(record + page::kInputDelay, delay - 1);
  } else {
    const uint32_t pads = Repeated();
    if (pads & frontend::kPadUp) {
      MoveCursor(ctx, record, argument, -1);
    } else if (pads & frontend::kPadDown) {
      MoveCursor(ctx, record, argument, 1);
    } else {
      StepOnPads(ctx, record, argument, pads);
    }
  }
  const uint32_t pressed = Pressed();
  if (pressed & frontend::kPadCancel) {
    frontend::MenuSound(ctx, kCancelSound);
    SetCursor(record, kLeaveItem);
    Redraw(ctx, record, argument);
    Recolour(ctx, record);
    StartClosing(record, kLeaveItem);
  } else if ((pressed & frontend::kPadConfirm) && Cursor(record) == kLeaveItem) {
    frontend::MenuSound(ctx, kConfirmSound);
    StartClosing(record, kLeaveItem);
  }
  return 1;
}

}  // namespace

// eax = ScreenRecord: main-menu entry 9 opens the page on item 1.
GUEST_FUNCTION(00087D50) {
  const uint32_t record = ctx.eax;
  guest::Write32(record + page::kFlags, 0);
  guest::Write32(record + page::kPage, kPageNumber);
  SetCursor(record, 1);
  guest::Call(ctx, sub_0007DCA0, {}, {.eax = kPageNumber});
  guest::Call(ctx, sub_00087A50, {}, {.eax = 1, .esi = record});
  guest::Call(ctx, sub_0007F960, {0, 0}, {.eax = 0, .ecx = record, .edx = 0});
  guest::Call(ctx, sub_0007FE80, {0}, {.eax = 0, .ecx = record, .edx = 5});
  FadePanels(record, kPanelsAColour, kPanelsBColour);
  guest::Write32(record + page::kCountdown, kFrames);
  frontend::ScreenEvent(ctx, kOpened);
  Finish(ctx);
}

// (ScreenRecord, argument) -> 1 while the page runs, 0 on the frame it closes.
GUEST_FUNCTION(000880C0) {
  ctx.eax = Step(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}

// ecx = ScreenRecord: back to the main menu.
GUEST_FUNCTION(00087E70) {
  Close(ctx);
}

// eax = 1 shows the list, 0 stores the page and slides the list away, any
// other action only sets the delay; esi = ScreenRecord.
GUEST_FUNCTION(00087A50) {
  const uint32_t record = ctx.esi, action = ctx.eax;
  if (action == 1) ShowList(ctx, record);
  if (action == 0) StoreAndHideList(ctx, record);
  guest::Write32(record + kScreenDelay, kFrames);
  Finish(ctx);
}
