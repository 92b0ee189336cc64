// The timed transition broadcast: every task hears of a transition of kind 2
// with a direction and a per-frame rate, then acts on it itself.
#include "game/camera/camera_record.h"
#include "game/tasks/broadcast.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/x87_real.h"

namespace {

constexpr uint32_t kEventKind = tasks::broadcast::kParameter;
constexpr uint32_t kDirection = tasks::broadcast::kArgument;
constexpr uint32_t kForwardRate = 0x9C0AA0;
constexpr uint32_t kBackwardRate = 0x9C0AA4;
constexpr uint32_t kThirdRate = 0x9C0AA8;
constexpr uint32_t kTransitionMessage = 0x400;
constexpr int32_t kLongestBackward = 800;

}  // namespace

// (frames, mode) -> the broadcast's result. A negative mode runs backward,
// at a rate from at most 800 frames.
GUEST_FUNCTION(0003DA50) {
  int32_t frames = static_cast<int32_t>(guest::Arg(ctx, 0));
  const int32_t mode = static_cast<int32_t>(guest::Arg(ctx, 1));
  const x87::Real scale(ctx, guest::ReadF32(camera::kDistanceUnits));
  guest::Write32(kEventKind, 2);
  if (mode < 0) {
    guest::Write32(kDirection, 2);
    if (frames >= kLongestBackward) frames = kLongestBackward;
    const int32_t n = frames / 48;
    guest::WriteF32(kForwardRate, 0.0f);
    guest::WriteF32(kBackwardRate, (x87::Real(ctx, n) * scale).f32());
  } else {
    const int32_t n = frames / 3;
    guest::Write32(kDirection, 1);
    guest::WriteF32(kBackwardRate, 0.0f);
    guest::WriteF32(kForwardRate, (x87::Real(ctx, n) * scale).f32());
  }
  guest::WriteF32(kThirdRate, 0.0f);
  ctx.eax = guest::Call(ctx, sub_0007BF50, {kTransitionMessage});
  guest::Return(ctx);
}
