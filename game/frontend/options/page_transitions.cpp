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

}  // namespace

namespace frontend::options {

void Move(uint32_t item) {
  guest::Write32(item + field::kChannels,
                 guest::Read32(item + field::kChannels) | channel::kEasedMove);
  guest::Write32(item + field::kMoveFrames, kFrames);
}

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

void Decorate(X86Context& ctx, uint32_t record, uint32_t page_number) {
  guest::Call(ctx, sub_0007E540, {record}, {.eax = page_number, .ecx = 0, .edx = 0});
  guest::Call(ctx, sub_0007F330, {0}, {.eax = record, .ecx = 0, .edx = 1});
}

}  // namespace frontend::options

namespace {

void Done(X86Context& ctx, uint32_t record) {
  guest::Write32(record + page::kCountdown, kFrames);
  ctx.eax = 0;
  guest::Return(ctx);
}

// A page's slide: its title and rows, where they start and where row 1
// and the following rows come to rest.
struct Slide {
  uint32_t page_number, first_item, rows;
  int32_t title_y, row_y, first_target, step;
  bool from_top, close_keeps_x;
};

void Transition(X86Context& ctx, const Slide& p) {
  const uint32_t record = ctx.esi;
  if (ctx.eax == 1) {
    if (!p.from_top) HideSharedSlots(record);
    Enter(Item(record, p.first_item), 22, p.title_y, 32, kTitleBlue);
    for (uint32_t r = 1; r <= p.rows; ++r)
      Enter(Item(record, p.first_item + 4 * r), 18, p.row_y,
            p.first_target + p.step * static_cast<int32_t>(r - 1),
            RowColour(record, static_cast<int32_t>(r)));
    Decorate(ctx, record, p.page_number);
  } else if (ctx.eax == 0) {
    for (uint32_t r = 0; r <= p.rows; ++r)
      Leave(Item(record, p.first_item + 4 * r), p.from_top, p.close_keeps_x);
  }
  Done(ctx, record);
}

}  // namespace

// eax = 1 open, 0 close; esi = ScreenRecord. The menu page slides from above.
GUEST_FUNCTION(00080B10) {
  Transition(ctx, {0, page::kMenuRows, 6, -88, -72, 92, 44, true, true});
}

// eax = 1 open, 0 close; esi = ScreenRecord. General page: seven rows.
GUEST_FUNCTION(00080D00) {
  Transition(ctx, {1, page::kRows, 7, 568, 552, 87, 39, false, true});
}

// eax = 1 open, 0 close; esi = ScreenRecord. Sound page: eight rows, and
// closing keeps each row's target x.
GUEST_FUNCTION(00080F40) {
  Transition(ctx, {3, page::kRows, 8, 568, 552, 82, 34, false, false});
}
