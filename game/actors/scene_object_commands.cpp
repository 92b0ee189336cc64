// The small workers scripts use on a scene object and on the match's
// status record: release, reset, gauge, accessors, broadcasts, matrix copy.
#include "game/actors/actor_messages.h"
#include "game/actors/actor_steps.h"
#include "game/actors/scene_object.h"
#include "game/maths/matrix_basic.h"
#include "game/model/collision/shape_records.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/x87.h"

using namespace game::actors;
namespace n = game::model::collision;

namespace game::actors {

uint32_t StatusRecord() {
  const uint32_t match = guest::Read32(kMatchRecordPointer);
  return match != 0 ? guest::Read32(match + 44) : 0;
}

bool Paused() {
  return guest::Read16(kPauseWord) != 0;
}

}  // namespace game::actors

namespace {

constexpr uint32_t kShapeSlots[] = {kObjectBurstShapes, kObjectEntryShapes, kObjectSpareShapes};
constexpr uint32_t kStatusGround = 104;
constexpr uint32_t kBroadcastMessage = 512;

void Release(X86Context& ctx, uint32_t object) {
  for (uint32_t i = 0; i < kObjectModelSlots; ++i) {
    const uint32_t slot = object + kObjectMainModel + 4 * i;
    if (const uint32_t instance = guest::Read32(slot); instance != 0) {
      guest::Call(ctx, sub_00072B00, {instance});
      guest::Write32(slot, 0);
    }
  }
  for (const uint32_t offset : kShapeSlots) {
    if (const uint32_t set = guest::Read32(object + offset); set != 0) {
      guest::Call(ctx, sub_0006F710, {set, n::kWallProbeList});
      guest::Write32(object + offset, 0);
    }
  }
}

void Reset(X86Context& ctx, uint32_t object) {
  for (uint32_t at = 0; at <= 108; at += 4) {
    if (at != 12 && at != kObjectDampPeriod) guest::Write32(object + at, 0);
  }
  for (const uint32_t at : {112u, 116u, 120u}) guest::Write32(object + at, 0xFFFFFFFF);
  guest::Write32(object + kObjectDampPeriod, 2);
  guest::Call(ctx, sub_000327E0, {object + kObjectMatrix});
}

void AddGauge(uint32_t object, int32_t amount) {
  const uint32_t flags = guest::Read32(object);
  const int32_t gauge = static_cast<int32_t>(guest::Read32(object + kObjectGauge));
  if ((flags & (kObjectGaugeFull | kObjectNoDamage)) != 0 || gauge >= kObjectGaugeMaximum) return;
  guest::Write32(object + kObjectGauge, static_cast<uint32_t>(gauge + amount));
  if (gauge + amount >= kObjectGaugeMaximum) guest::Write32(object, flags | kObjectGaugeFull);
}

uint32_t Broadcast(X86Context& ctx, uint32_t parameter, uint32_t value) {
  guest::Write32(kBroadcastParameter, parameter);
  guest::Write32(kBroadcastValue, value);
  return guest::Call(ctx, sub_0007BF50, {kBroadcastMessage});
}

}  // namespace

// (object): releases the models and shape sets it holds.
GUEST_FUNCTION(00069EA0) {
  Release(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// (object): the record's starting values; nothing is released.
GUEST_FUNCTION(0006A130) {
  Reset(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// (object, amount): fills the gauge until it is full.
GUEST_FUNCTION(0006A0C0) {
  AddGauge(guest::Arg(ctx, 0), static_cast<int32_t>(guest::Arg(ctx, 1)));
  guest::Return(ctx);
}

// () -> the status record's ground value on the x87 stack.
GUEST_FUNCTION(00069FD0) {
  const uint32_t status = StatusRecord();
  x87::Push(ctx, guest::ReadF32(status != 0 ? status + kStatusGround : kImageZero));
  guest::Return(ctx);
}

// () -> the status record's matrix, or the fixed identity block.
GUEST_FUNCTION(00069FF0) {
  ctx.eax = SceneCentreMatrix();
  guest::Return(ctx);
}

// (value) -> the broadcast's result: message 512 with parameter 7.
GUEST_FUNCTION(00069F90) {
  ctx.eax = Broadcast(ctx, 7, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// (value) -> the broadcast's result: message 512 with parameter 6.
GUEST_FUNCTION(00069FB0) {
  ctx.eax = Broadcast(ctx, 6, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// (destination, source): copies a 3x4 matrix.
GUEST_FUNCTION(0006B8A0) {
  guest::Call(ctx, sub_00032810, {guest::Arg(ctx, 1), guest::Arg(ctx, 0)});
  guest::Return(ctx);
}
