// The script-program mode handler: variant 0 runs the script program of the
// menus, variant 1 a demo match driven by its task and its own script
// program. It also creates, once for the whole game, the controllers'
// vibration timer task.
#include "game/modes/mode_teardown.h"
#include "game/modes/modes.h"
#include "game/overlay/overlay.h"
#include "game/resources/resource_cache.h"
#include "game/system/frame.h"
#include "runtime/cpu/guest_call.h"

using namespace game::modes;

namespace {

constexpr uint32_t kVibrationTimerPriority = 27, kVibrationTimerBytes = 20;
constexpr uint32_t kDemoMatchBytes = 16;
constexpr uint32_t kDisplayListBytes = 256;
// Entries with any of these flag bits and not the kept bit go with the mode.
constexpr uint32_t kModeResources = 255, kKeptResources = 0x10000;

void CreateVibrationTimerOnce(X86Context& ctx) {
  if (guest::Read32(kVibrationTask) != 0) return;
  const uint32_t d = guest::Call(
      ctx, sub_0007BD30, {kVibrationTimerPriority, kVibrationTimerHandler, kVibrationTimerBytes});
  if (d == 0) return;  // no memory for a task: the next mode tries again
  for (uint32_t offset : {4u, 8u, 12u, 16u}) guest::Write32(d + offset, 0);
  guest::Write32(kVibrationTask, d);
  guest::Write32(d, guest::Read32(kModeFrames));
}

}  // namespace

namespace game::modes {

void TearDownMode(X86Context& ctx, bool stop_pad_recorder) {
  guest::Call(ctx, sub_00079480);
  if (stop_pad_recorder) guest::Call(ctx, sub_0007BAE0);
  guest::Call(ctx, sub_000B5AF0);
  guest::Call(ctx, sub_000751D0, {kModeResources, kKeptResources});
}

}  // namespace game::modes

GUEST_FUNCTION(0007C8B0) {
  const uint32_t variant = guest::Arg(ctx, 0);
  guest::Call(ctx, sub_000798B0, {0});
  guest::Call(ctx, sub_000BA2B0, {kDisplayListBytes, 0});
  guest::Call(ctx, sub_0007BA80, {1});
  guest::Call(ctx, sub_00079440, {0});
  guest::Call(ctx, sub_000791B0);
  CreateVibrationTimerOnce(ctx);
  if (variant == 0) {
    guest::Call(ctx, sub_0007DB70, {0});
  } else if (variant == 1) {
    const uint32_t d =
        guest::Call(ctx, sub_0007BD30, {kModeTaskPriority, kDemoMatchHandler, kDemoMatchBytes});
    if (d != 0) guest::Write32(d, 0);
    guest::Call(ctx, sub_0007D600, {0});
  }
  ResetLeaveWord();
  RunFrames(ctx, true);
  guest::Call(ctx, sub_0007BE50);
  guest::Call(ctx, sub_0007BE50);
  TearDownMode(ctx, true);
  ctx.eax = guest::Read32(kLeaveWord);
  guest::Return(ctx);
}
