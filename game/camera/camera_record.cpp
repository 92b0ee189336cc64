// A camera record's initial state, its reset for a new mode and the list of
// the combatants present in the match.
#include "game/camera/camera_record.h"

#include "game/actors/actor_steps.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"

using namespace camera;

namespace {

void WritePoint(uint32_t at, float x, float y, float z) {
  guest::WriteF32(at, x);
  guest::WriteF32(at + 4, y);
  guest::WriteF32(at + 8, z);
}

// The scale factors back at 1 and the roll and orbit at rest.
void ResetFactors(uint32_t record) {
  for (uint32_t at : {kRoll, kReserved68, kOrbitAngle, kOrbitStep}) guest::Write32(record + at, 0);
  for (uint32_t at : {kDistanceScale, kDistanceScale2, kEyeHeightScale, kTargetHeightScale}) {
    guest::WriteF32(record + at, 1.0f);
  }
}

}  // namespace

// (record) -> record: every field with an initial value; the path fields keep
// what the storage held until a command writes them.
GUEST_FUNCTION(0003C6D0) {
  const uint32_t r = guest::Arg(ctx, 0);
  for (uint32_t at = kFlags; at < kAttachNodeA; at += 4) guest::Write32(r + at, 0);
  guest::Write32(r + kAttachNodeA, 0xFFFFFFFFu);
  guest::Write32(r + kAttachNodeB, 0xFFFFFFFFu);
  guest::Write32(r + kAttachActor, 0);
  guest::Write32(r + kShakePeriod, 4);
  guest::Write32(r + kShakeCounter, 4);
  ResetFactors(r);
  guest::Write32(r + kPathFlags, 0);
  guest::WriteF32(r + kFollowRate, 0.0f);
  guest::Write32(r + kReserved88, 0);
  for (uint32_t at = kActorCount; at < kFov; at += 4) guest::Write32(r + at, 0);
  guest::Write32(r + kFov, 17294);
  WritePoint(r + kSide, 0.0f, 0.0f, 1.0f);
  WritePoint(r + kEye, 0.0f, 10.0f, 50.0f);
  WritePoint(r + kTarget, 0.0f, 10.0f, 0.0f);
  WritePoint(r + kShake, 0.0f, 0.0f, 0.0f);
  ctx.eax = r;
  guest::Return(ctx);
}

// (record, mode): a new mode from its first update on; points, paths, rate
// and field of view stay.
GUEST_FUNCTION(0003C3A0) {
  const uint32_t r = guest::Arg(ctx, 0);
  guest::Write32(r + kMode, guest::Arg(ctx, 1));
  guest::Write32(r + kUpdateCount, 0);
  ResetFactors(r);
  guest::Return(ctx);
}

// (record): the present combatants in ActorTable order. Entries past the
// count keep what they held.
GUEST_FUNCTION(0003BCB0) {
  const uint32_t r = guest::Arg(ctx, 0);
  const int32_t n = static_cast<int32_t>(guest::Call(ctx, sub_0005A600, {0}));
  guest::Write32(r + kActorCount, static_cast<uint32_t>(n));
  for (int32_t i = 1; i <= n; ++i) {
    guest::Write32(r + kActors + 4 * (i - 1),
                   guest::Call(ctx, sub_0005A540, {0, static_cast<uint32_t>(i)}));
  }
  guest::Return(ctx);
}
