// The frame every mode handler runs: the loader step, the frame begin, the
// pad update, the gameplay tasks around the entry walk, the present and the
// end-of-frame message. A task that sets the leave word negative ends the
// loop only after its frame has been presented.
#include "game/entries/entry_lists.h"
#include "game/files/load_queue.h"
#include "game/modes/modes.h"
#include "game/pads/pad_words.h"
#include "game/render_device/render_device.h"
#include "game/system/frame.h"
#include "runtime/cpu/guest_call.h"

namespace game::modes {

namespace {
constexpr uint32_t kEarlyTasks = 0, kEarlyTasksEnd = 5, kLateTasksEnd = 25;
constexpr uint32_t kEndOfFrameMessage = 8;
}  // namespace

void ResetLeaveWord() {
  guest::Write32(kLeaveWord, 0);
  guest::Write32(kLeaveCompanion, 0);
}

void DrawnFrame(X86Context& ctx) {
  guest::Call(ctx, sub_00078D70, {0});
  guest::Call(ctx, sub_000791D0);
  guest::Write32(kExtraUpdates, 0);
  guest::Call(ctx, sub_0007B7E0);
  guest::Call(ctx, sub_0007BE80, {kEarlyTasks, kEarlyTasksEnd});
  guest::Call(ctx, sub_000274B0);
  guest::Call(ctx, sub_0007BE80, {kEarlyTasksEnd, kLateTasksEnd});
  guest::Call(ctx, sub_00026C60);
  guest::Call(ctx, sub_0007BF50, {kEndOfFrameMessage});
}

void RunFrames(X86Context& ctx, bool count_mode_frames) {
  do {
    if (count_mode_frames) guest::Write32(kModeFrames, guest::Read32(kModeFrames) + 1);
    DrawnFrame(ctx);
  } while (static_cast<int32_t>(guest::Read32(kLeaveWord)) >= 0);
}

}  // namespace game::modes
