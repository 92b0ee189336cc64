// Opening and closing of the options pages 0 (the menu), 1 (general) and 3
// (sound): the title and the rows slide onto the screen from above or below
// and off again over 20 frames, while the page handler waits for the
// ScreenRecord's countdown. Pages 1 and 3 share their element slots with the
// other pages, so opening them first hides whatever those left behind.
#include "game/frontend/options/page_widgets.h"
#include "runtime/cpu/guest_call.h"

using namespace frontend::options;
namespace field = frontend::ui_anim::field;
namespace channel = frontend::ui_anim::channel;

namespace {

constexpr uint32_t kFrames = 20;
constexpr int32_t kLeft = 32;

uint32_t Item(uint32_t record, uint32_t offset) {
  return guest::Read32(record + offset);
}

void Move(uint32_t item) {
  guest::Write32(item + field::kChannels,
                 guest::Read32(item + field::kChannels) | channel::kEasedMove);
  guest::Write32(item + field::kMoveFrames, kFrames);
}

// Places the item at (32, y) on its way to (32, target y) and shows it.
void Enter(uint32_t item, int32_t size, int32_t y, int32_t target_y, uint32_t colour) {
  guest::Write32(item + field::kWidth, static_cast<uint32_t>(size));
  guest::Write32(item + field::kHeight, static_cast<uint32_t>(size));
  guest::Write32(item + field::kX, Fixed(kLeft));
  guest::Write32(item + field::kTargetX, Fixed(kLeft));
  guest::Write32(item + field::kY, Fixed(y));
  guest::Write32(item + field::kTargetY, Fixed(target_y));
  guest::Write32(item + field::kColour, colour);
  Move(item);
  Show(item, true);
}

// Off the top (below 0) or the bottom edge, by the item's own height.
void Leave(uint32_t item, bool up, bool keep_x) {
  const int32_t height = static_cast<int32_t>(guest::Read32(item + field::kHeight));
  if (keep_x) guest::Write32(item + field::kTargetX, guest::Read32(item + field::kX));
  guest::Write32(item + field::kTargetY, Fixed(up ? -4 * height : 4 * height + 480));
  Move(item);
}

uint32_t RowColour(uint32_t record, int32_t row) {
  return static_cast<int32_t>(guest::Read32(record + page::kCursorRow)) == row ? kOrange : kGrey;
}

void HideSharedSlots(uint32_t record) {
  for (uint32_t s = 0; s < page::kRowSlots; ++s) {
    const uint32_t item = Item(record, page::kRows + 4 * s);
    Show(item, false);
    guest::Write32(item + field::kColour, 0);
  }
}

// Value texts and help lines of the page that just opened.
void Decorate(X86Context& ctx, uint32_t record, uint32_t page_number) {
  guest::Call(ctx, sub_0007E540, {record}, {.eax = page_number, .ecx = 0, .edx = 0});
  guest::Call(ctx, sub_0007F330, {0}, {.eax = record, .ecx = 0, .edx = 1});
}

void Done(X86Context& ctx, uint32_t record) {
  guest::Write32(record + page::kCountdown, kFrames);
  ctx.eax = 0;
  guest::Return(ctx);
}

}  // namespace

// eax = 1 open, 0 close; esi = ScreenRecord. The menu page slides from above.
GUEST_FUNCTION(00080B10) {
  const uint32_t record = ctx.esi;
  constexpr uint32_t kMenuRows = 6;
  if (ctx.eax == 1) {
    Enter(Item(record, page::kMenuRows), 22, -88, 32, kTitleBlue);
    for (uint32_t f = 1; f <= kMenuRows; ++f)
      Enter(Item(record, page::kMenuRows + 4 * f), 18, -72, 92 + 44 * static_cast<int32_t>(f - 1),
            RowColour(record, static_cast<int32_t>(f)));
    Decorate(ctx, record, 0);
  } else if (ctx.eax == 0) {
    for (uint32_t f = 0; f <= kMenuRows; ++f)
      Leave(Item(record, page::kMenuRows + 4 * f), true, true);
  }
  Done(ctx, record);
}

// eax = 1 open, 0 close; esi = ScreenRecord. General page: seven rows.
GUEST_FUNCTION(00080D00) {
  const uint32_t record = ctx.esi;
  constexpr uint32_t kGeneralRows = 7;
  if (ctx.eax == 1) {
    HideSharedSlots(record);
    Enter(Item(record, page::kRows), 22, 568, 32, kTitleBlue);
    for (uint32_t g = 1; g <= kGeneralRows; ++g)
      Enter(Item(record, page::kRows + 4 * g), 18, 552, 87 + 39 * static_cast<int32_t>(g - 1),
            RowColour(record, static_cast<int32_t>(g)));
    Decorate(ctx, record, 1);
  } else if (ctx.eax == 0) {
    for (uint32_t g = 0; g <= kGeneralRows; ++g)
      Leave(Item(record, page::kRows + 4 * g), false, true);
  }
  Done(ctx, record);
}

// eax = 1 open, 0 close; esi = ScreenRecord. Sound page: eight rows.
GUEST_FUNCTION(00080F40) {
  const uint32_t record = ctx.esi;
  constexpr uint32_t kSoundRows = 8;
  if (ctx.eax == 1) {
    HideSharedSlots(record);
    Enter(Item(record, page::kRows), 22, 568, 32, kTitleBlue);
    for (uint32_t r = 1; r <= kSoundRows; ++r)
      Enter(Item(record, page::kRows + 4 * r), 18, 552, 48 + 34 * static_cast<int32_t>(r),
            RowColour(record, static_cast<int32_t>(r)));
    Decorate(ctx, record, 3);
  } else if (ctx.eax == 0) {
    for (uint32_t r = 0; r <= kSoundRows; ++r)
      Leave(Item(record, page::kRows + 4 * r), false, false);
  }
  Done(ctx, record);
}
