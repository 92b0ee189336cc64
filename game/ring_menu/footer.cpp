// The ring menu's footer: one to three flat bars at the bottom of the screen
// whose number, place and width follow the step state and the state flags.
// Each bar is a one-frame sprite item; while the display lists are
// suppressed no item is made and the setters do nothing.
// [esp+4] = RingMenuState (the other two words are not read); eax = 1.
#include "game/overlay/overlay.h"
#include "game/ring_menu/ring_menu_records.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

using namespace ring_menu;

namespace {

constexpr uint32_t kBarPicture = 0x69, kBarLayer = 4, kBarHeight = 16;

struct Bar {
  bool flagged;  // made with sprite flags 0x100
  uint32_t shade, x, y, width;
};

void Draw(X86Context& ctx, const Bar& bar) {
  guest::Call(ctx, bar.flagged ? sub_000B3330 : sub_000B3300, {kBarPicture, kBarLayer});
  guest::Call(ctx, sub_000B3360, {bar.shade, 0, 0});
  guest::Call(ctx, sub_000B3400, {bar.x, bar.y});
  guest::Call(ctx, sub_000B3440, {bar.width, kBarHeight});
  guest::Call(ctx, sub_000B3590);
}

}  // namespace

GUEST_FUNCTION(0005F730) {
  const uint32_t state_record = guest::Arg(ctx, 0);
  const uint32_t flags = guest::Read32(state_record + state::kFlags);
  const int32_t mode = Int(match_setup::kMode);
  const bool laid_out = (flags & state_flag::kLaidOut) != 0;
  if (Int(state_record + state::kStep) == 0) {
    if ((flags & state_flag::kStagedLayout) == 0) {
      Draw(ctx, {false, 11, 32, 416, 128});
      Draw(ctx, {true, 13, 308, 424, 272});
      if (laid_out) Draw(ctx, {false, 12, 456, 416, 152});
    } else {
      Draw(ctx, {false, 11, 96, 416, 128});
      Draw(ctx, {false, 13, 272, 416, 272});
    }
  } else if (mode != 5 && mode != 6) {
    if (!laid_out) {
      Draw(ctx, {true, 11, 320, 424, 128});
    } else {
      Draw(ctx, {false, 11, 128, 416, 128});
      Draw(ctx, {false, 12, 360, 416, 152});
    }
  }
  ctx.eax = 1;
  guest::Return(ctx);
}
