// Going in and out of the options: page 0 over the main menu, its sub-pages
// (general, sound, records, save) and the two choice panels. Each switch
// loads the working words the sub-page edits when it opens and stores them
// back when it closes, then tells the screen's tasks through screen event
// broadcasts while the page slides over the next 20 frames.
#include <algorithm>
#include <bit>

#include "game/frontend/neighbours.h"
#include "game/frontend/options/option_pages.h"
#include "game/frontend/options/page_widgets.h"
#include "game/sound/music.h"
#include "game/sound/requests.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace frontend::options;
namespace field = frontend::ui_anim::field;
namespace channel = frontend::ui_anim::channel;

namespace {

constexpr uint32_t kFrames = 20;

uint32_t Slot(uint32_t record, uint32_t offset) {
  return guest::Read32(record + offset);
}

void Finish(X86Context& ctx) {
  ctx.eax = 0;
  guest::Return(ctx);
}

void Announce(X86Context& ctx, uint32_t event) {
  guest::Write32(frontend::kBroadcastParameter, event);
  guest::Call(ctx, sub_0007BF50, {frontend::kScreenEvent});
}

// The menu screen's panels darken behind an open options page.
void DimPanels(uint32_t record) {
  auto fade = [&](uint32_t first, uint32_t colour) {
    for (uint32_t i = 0; i < kPanelCount; ++i) {
      const uint32_t e = Slot(record, first + 4 * i);
      guest::Write32(e + field::kTargetColour, colour);
      guest::Write32(e + field::kFadeFrames, kFrames);
      guest::Write32(e + field::kChannels, guest::Read32(e + field::kChannels) | channel::kFade);
    }
  };
  fade(kPanelsA, kPanelsAColour);
  fade(kPanelsB, kPanelsBColour);
}

void PlaceArrows(X86Context& ctx, uint32_t record) {
  guest::Call(ctx, sub_0007F960, {0, 0}, {.eax = 0, .ecx = record, .edx = 0});
}

void ShowPage(X86Context& ctx, uint32_t record) {
  guest::Call(ctx, sub_0007FE80, {0}, {.eax = 0, .ecx = record, .edx = 5});
}

void OpenMenuPage(X86Context& ctx, uint32_t record, uint32_t action) {
  guest::Call(ctx, sub_00080B10, {}, {.eax = action, .esi = record});
}

void ClosingSounds(X86Context& ctx) {
  for (uint32_t id : {515u, 512u}) guest::Call(ctx, sub_000C2CF0, {id, 10, 0, 0});
}

// A panel's title and rows: opening slides them from `title_y` / `row_y`
// to rows `step` pixels apart; closing sends them off the near edge.
struct Panel {
  uint32_t page_number, rows;
  int32_t title_y, row_y, first_target, step;
  bool from_top;
};

void SlidePanel(X86Context& ctx, uint32_t record, uint32_t action, const Panel& p) {
  if (action == 1) {
    HideSharedSlots(record);
    Enter(Slot(record, page::kRows), 22, p.title_y, 32, kTitleBlue);
    for (uint32_t r = 1; r <= p.rows; ++r)
      Enter(Slot(record, page::kRows + 4 * r), 18, p.row_y,
            p.first_target + p.step * static_cast<int32_t>(r - 1),
            RowColour(record, static_cast<int32_t>(r)));
    Decorate(ctx, record, p.page_number);
  } else if (action == 0) {
    for (uint32_t r = 0; r <= p.rows; ++r)
      Leave(Slot(record, page::kRows + 4 * r), p.from_top, true);
  }
}

// A sub-page switch: `open` and `close` run the page's own load / slide
// and store / slide steps.
template <typename Open, typename Close>
void Switch(X86Context& ctx, uint32_t event, Open open, Close close, bool stop_sound = false) {
  const uint32_t record = ctx.ecx, action = ctx.eax;
  if (action == 1) {
    open(record);
    OpenMenuPage(ctx, record, 0);
    PlaceArrows(ctx, record);
    ShowPage(ctx, record);
    if (stop_sound) guest::Call(ctx, sub_000C20B0);
  } else if (action == 0) {
    close(record);
    OpenMenuPage(ctx, record, 1);
    Show(Slot(record, page::kLeftArrow), false);
    Show(Slot(record, page::kRightArrow), false);
  }
  guest::Write32(record + kScreenDelay, kFrames);
  Announce(ctx, event);
  Finish(ctx);
}

// The rows 2..8 of the unlock list from `first` on; a row none of whose
// unlock bits are set vanishes (colour 0).
constexpr uint32_t kRowUnlocks[] = {0x7, 0x38, 0xC0, 0x100, 0x200, 0x400, 0x3800};
constexpr uint32_t kDimmed = 0x202020FF;

void ColourUnlockRows(X86Context& ctx, uint32_t record, uint32_t first, bool cursor_marked,
                      uint32_t colour, uint32_t locked_colour) {
  const uint32_t unlocks = guest::Read32(kChoiceUnlocks);
  for (uint32_t r = std::max<uint32_t>(first, 2); r <= 8; ++r) {
    const uint32_t e = Slot(record, page::kRows + 4 * r);
    const bool cursor =
        cursor_marked &&
        static_cast<int32_t>(guest::Read32(record + page::kCursorRow)) == static_cast<int32_t>(r);
    guest::Write32(e + field::kColour, cursor ? kOrange : colour);
    if ((unlocks & kRowUnlocks[r - 2]) == 0) guest::Write32(e + field::kColour, locked_colour);
  }
  Finish(ctx);
}

constexpr uint32_t kUnlockBodies[] = {0x85340, 0x85346, 0x8534F, 0x85358, 0x85361, 0x8536A,
                                      0x85373, 0x8537E, 0x85389, 0x85394, 0x8539F, 0x853AA,
                                      0x853B5, 0x853C0, 0x853CB, 0x853D6};
constexpr guest::JumpTable kUnlockTests{"item unlock tests", 0x853DC, kUnlockBodies};
// The bit of the unlock word each body tests; body 0 is always open and
// the last never.
constexpr uint32_t kUnlockMasks[] = {~0u,   0x2,    0x4,   0x8,    0x10,   0x40,    0x80,    0x100,
                                     0x400, 0x1000, 0x800, 0x2000, 0x4000, 0x10000, 0x20000, 0};

}  // namespace

// eax = ScreenRecord: main-menu entry 10 opens page 0 of the options.
GUEST_FUNCTION(00083F20) {
  const uint32_t record = ctx.eax;
  guest::Write32(record + page::kFlags, 0);
  guest::Write32(record + page::kPage, 0);
  guest::Write32(record + page::kCursorRow, 1);
  DimPanels(record);
  guest::Call(ctx, sub_0007EFF0);
  OpenMenuPage(ctx, record, 1);
  PlaceArrows(ctx, record);
  guest::Write32(record + page::kCountdown, kFrames);
  Announce(ctx, 4);
  Finish(ctx);
}

// eax = ScreenRecord: main-menu entry 8 opens the two-row panel (page 8).
GUEST_FUNCTION(00084FD0) {
  const uint32_t record = ctx.eax;
  guest::Write32(record + page::kFlags, 0);
  guest::Write32(record + page::kPage, 8);
  guest::Write32(record + page::kCursorRow, 1);
  SetWord16(work::kPage8Value, 0);
  guest::Call(ctx, sub_00084E40, {}, {.eax = 1, .esi = record});
  PlaceArrows(ctx, record);
  ShowPage(ctx, record);
  DimPanels(record);
  guest::Write32(record + page::kCountdown, kFrames);
  Announce(ctx, 10);
  Finish(ctx);
}

// eax = 1 open, 0 close, else only the delay; esi = ScreenRecord. The
// two-row panel comes from above and leaves upward.
GUEST_FUNCTION(00084E40) {
  SlidePanel(ctx, ctx.esi, ctx.eax, {8, 2, -88, -72, 152, 104, true});
  guest::Write32(ctx.esi + kScreenDelay, kFrames);
  Finish(ctx);
}

// eax = 1 open, 0 close, else only the countdown; esi = ScreenRecord. The
// four-row (save) panel comes from below and leaves downward.
GUEST_FUNCTION(00082FF0) {
  const uint32_t record = ctx.esi, action = ctx.eax;
  SlidePanel(ctx, record, action, {5, 4, 568, 552, 110, 62, false});
  if (action == 1) guest::Call(ctx, sub_000C20B0);
  if (action == 0) ClosingSounds(ctx);
  guest::Write32(record + page::kCountdown, kFrames);
  Finish(ctx);
}

// eax = 1 / 0, ecx = ScreenRecord: the general page.
GUEST_FUNCTION(000842A0) {
  Switch(
      ctx, 7,
      [&](uint32_t record) {
        guest::Call(ctx, sub_0007DCA0, {}, {.eax = 1});
        guest::Call(ctx, sub_00080D00, {}, {.eax = 1, .esi = record});
      },
      [&](uint32_t record) {
        guest::Call(ctx, sub_0007E020, {}, {.eax = 1});
        guest::Call(ctx, sub_00080D00, {}, {.eax = 0, .esi = record});
      });
}

// eax = 1 / 0, ecx = ScreenRecord: the sound page. The volumes before any
// step are kept as 32-bit words for the stepper's previous values.
GUEST_FUNCTION(00084360) {
  Switch(
      ctx, 8,
      [&](uint32_t record) {
        const int32_t a = Word16(kStoredVolumeA), b = Word16(kStoredVolumeB);
        SetWord16(work::kVolumeA, a);
        guest::Write32(kPreviousVolumeA, static_cast<uint32_t>(a));
        SetWord16(work::kVolumeB, b);
        guest::Write32(kPreviousVolumeB, static_cast<uint32_t>(b));
        SetWord16(work::kSoundSpare, 0);
        guest::Fill(work::kSoundShown1, 0, work::kBankCount + 2 - work::kSoundShown1);
        guest::Call(ctx, sub_00080F40, {}, {.eax = 1, .esi = record});
      },
      [&](uint32_t record) {
        SetWord16(kStoredSoundSpare, 0);
        guest::Write32(kStoredVolumeB, guest::Read32(work::kVolumeB));
        guest::Call(ctx, sub_00080F40, {}, {.eax = 0, .esi = record});
        guest::Call(ctx, sub_000C20B0);
        ClosingSounds(ctx);
      },
      true);
}

// eax = 1 / 0, ecx = ScreenRecord: the records page starts on its first
// view and subject; its row count is 13 plus the ids enabled on top.
GUEST_FUNCTION(000844C0) {
  Switch(
      ctx, 13,
      [&](uint32_t record) {
        guest::Write32(work::kRecordsView, 0x00010001);
        SetWord16(work::kRowCount,
                  13 + std::popcount(static_cast<uint32_t>(guest::Read8(kUnlockedIds) & 0x1F)));
        guest::Call(ctx, sub_00082D70, {}, {.eax = 1, .ebx = record});
      },
      [&](uint32_t record) { guest::Call(ctx, sub_00082D70, {}, {.eax = 0, .ebx = record}); });
}

// eax = 1 / 0, ecx = ScreenRecord: the save panel.
GUEST_FUNCTION(000845D0) {
  Switch(
      ctx, 9,
      [&](uint32_t record) {
        SetWord16(work::kSaveOnLeave, Word16(kStoredSaveOnLeave));
        guest::Call(ctx, sub_00082FF0, {}, {.eax = 1, .esi = record});
      },
      [&](uint32_t record) {
        SetWord16(kStoredSaveOnLeave, Word16(work::kSaveOnLeave));
        guest::Call(ctx, sub_00082FF0, {}, {.eax = 0, .esi = record});
      });
}

// eax = item index -> nonzero when the item is unlocked.
GUEST_FUNCTION(00085330) {
  const uint32_t index = ctx.eax;
  if (index > 19) {
    ctx.eax = 0;
    guest::Return(ctx);
    return;
  }
  const int body = kUnlockTests.Case(index);
  if (body == guest::JumpTable::kUnknown) return kUnlockTests.Jump(ctx, index);
  ctx.eax = body == 0 ? 1 : guest::Read32(kItemUnlocks) & kUnlockMasks[body];
  guest::Return(ctx);
}

// eax = 1 normal, 0 switched off, else nothing; (ScreenRecord): rows 2..8
// of an unlockable list.
GUEST_FUNCTION(00085430) {
  const uint32_t record = guest::Arg(ctx, 0);
  if (ctx.eax == 1) return ColourUnlockRows(ctx, record, 2, true, kGrey, 0);
  if (ctx.eax == 0) return ColourUnlockRows(ctx, record, 2, false, kDimmed, 0);
  Finish(ctx);
}

// The normal colouring's row loop: ecx = row, ebp = ScreenRecord, edx the
// colour of rows off the cursor, edi that of locked rows.
GUEST_FUNCTION(00085453) {
  ColourUnlockRows(ctx, ctx.ebp, ctx.ecx, true, ctx.edx, ctx.edi);
}

// The switched-off row loop, with the same registers.
GUEST_FUNCTION(000854F9) {
  ColourUnlockRows(ctx, ctx.ebp, ctx.ecx, false, ctx.edx, ctx.edi);
}
