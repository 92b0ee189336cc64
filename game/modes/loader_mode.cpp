// The start-up loader mode. The renderer may ask for extra update passes
// before a drawn frame (a byte the camera code keeps); those passes run the
// pads, the gameplay tasks and the entry walk but no loader step, frame
// begin, present or end-of-frame message, and the display-list writers keep
// quiet while the countdown is non-zero.
#include "game/entries/entry_lists.h"
#include "game/modes/mode_teardown.h"
#include "game/modes/modes.h"
#include "game/overlay/overlay.h"
#include "game/pads/pad_words.h"
#include "game/render_device/camera_view.h"
#include "game/system/frame.h"
#include "runtime/cpu/guest_call.h"

using namespace game::modes;

namespace {

constexpr uint32_t kLoaderBytes = 20;
constexpr uint32_t kDisplayListBytes = 256;

void UpdatePass(X86Context& ctx) {
  guest::Call(ctx, sub_0007B7E0);
  guest::Call(ctx, sub_0007BE80, {0, 5});
  guest::Call(ctx, sub_000274B0);
  guest::Call(ctx, sub_0007BE80, {5, 25});
}

}  // namespace

GUEST_FUNCTION(0007DA60) {
  if (guest::Arg(ctx, 0) == 0) {
    guest::Write32(kEventWord, 0);
    const uint32_t d =
        guest::Call(ctx, sub_0007BD30, {kModeTaskPriority, kLoaderHandler, kLoaderBytes});
    if (d != 0) guest::Write32(d, 0);
    guest::Write32(kEventWord, 1);
  }
  guest::Call(ctx, sub_000BA2B0, {kDisplayListBytes, 1});
  guest::Call(ctx, sub_00079440, {0});
  guest::Call(ctx, sub_000791B0);
  ResetLeaveWord();
  do {
    guest::Write32(kExtraUpdates, guest::Call(ctx, sub_00014620));
    while (static_cast<int32_t>(guest::Read32(kExtraUpdates)) > 0) {
      UpdatePass(ctx);
      guest::Write32(kExtraUpdates, guest::Read32(kExtraUpdates) - 1);
    }
    DrawnFrame(ctx);
  } while (static_cast<int32_t>(guest::Read32(kLeaveWord)) >= 0);
  guest::Call(ctx, sub_0007BE50);
  TearDownMode(ctx, false);
  ctx.eax = guest::Read32(kLeaveWord);
  guest::Return(ctx);
}
