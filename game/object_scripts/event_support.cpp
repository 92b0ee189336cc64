// What the call-table handlers share: posting an event, part matrices and
// the directions they turn by a part's rotation.
#include "game/maths/vector.h"
#include "game/model/model_instance.h"
#include "game/object_scripts/object_scripts.h"
#include "game/resources/resource_cache.h"
#include "game/scene/directions.h"
#include "game/scene/part_lookup.h"
#include "game/scene/scene_node.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/crt/float_to_int.h"

namespace game::object_scripts {

// Handlers fill the event globals first and signal last, because the signal itself carries only a
// fixed group and message. Matrices are passed around as guest addresses, found from an actor's
// part map and instance or directly from a model node. TurnedDirection and PositionOf take such an
// address and write three floats to the caller's buffer.
void SignalObjectEvent(X86Context& ctx) {
  guest::Call(ctx, sub_0007BFF0, {kGroupPriority, kEventMessage, 1});
}

uint32_t NodeMatrix(X86Context& ctx, uint32_t actor, uint32_t part) {
  return guest::Call(
      ctx, sub_0009DA70,
      {guest::Read32(actor + kActorPartMap), guest::Read32(actor + kActorInstance), part});
}

// Returns the node's scene pointer; callers add kWorld to reach the matrix. The index is used
// unchecked, so it must lie within the instance's nodes.
uint32_t ModelNodeScene(uint32_t instance, uint32_t index) {
  return guest::Read32(guest::Read32(instance + model::kInstanceNodes) +
                       index * model::kModelNodeSize + model::kModelNodeScene);
}

bool Facing(uint32_t actor) {
  return (guest::Read8(guest::Read32(actor + kActorPartMap)) & kFacing) != 0;
}

// For a facing actor, 1024 becomes 3072.
uint32_t MirroredYaw(uint32_t actor, uint32_t yaw) {
  return Facing(actor) ? 4096 - yaw : yaw;
}

void TurnedDirection(X86Context& ctx, uint32_t out, uint32_t m, uint32_t p, uint32_t y) {
  // Borrows 16 bytes of guest stack for the unturned direction; esp must be restored by the same
  // amount.
  ctx.esp -= 16;
  const uint32_t d = ctx.esp;
  // Script angles are scaled by 16: p = 1024 gives 0x8000 - 0x4000 = 0x4000.
  guest::Call(ctx, sub_0009D930, {d, 0x8000 - 16 * p, 0x4000 + 16 * y});
  guest::Call(ctx, sub_00033730, {m, d, out});
  ctx.esp += 16;
}

void PositionOf(uint32_t out, uint32_t m) {
  // Gathers the fourth word of each of the first three rows, at +12, +28 and +44.
  for (uint32_t i = 0; i < 3; ++i) guest::Write32(out + 4 * i, guest::Read32(m + 12 + 16 * i));
}

uint32_t RootMatrix(uint32_t actor) {
  return ModelNodeScene(guest::Read32(actor + kActorInstance), 0) + scene::kWorld;
}

void FacingDirection(X86Context& ctx, uint32_t out, uint32_t actor) {
  // The sum wraps at 16 bits: 0xF000 + 0x2000 gives 0x1000.
  const uint16_t yaw =
      static_cast<uint16_t>(guest::Read16(actor + kActorYaw0) + guest::Read16(actor + kActorYaw1) +
                            guest::Read16(actor + kActorYaw2));
  guest::Call(ctx, sub_0009D8C0,
              {out, 0u - 0x8000u - guest::Read32(actor + kActorPitch), 0x4000u - yaw});
}

uint32_t NodeEffectResource(X86Context& ctx) {
  constexpr uint32_t kName = 0x142694;
  return guest::Call(ctx, sub_000759B0, {kName, 0});
}

void WriteDrawClass(X86Context& ctx, uint32_t record, uint32_t t) {
  constexpr uint32_t kOrderFloats = 0x960664, kOrderWords = 0x960684, kOrderLive = 0x9A72F0;
  guest::Write32(record, crt::TruncateToInt(ctx, guest::ReadF32(kOrderFloats + 4 * t)));
  guest::Write32(record + 4, guest::Read32(kOrderWords + 4 * t));
  guest::Write32(record + 8, guest::Read32(kOrderLive + 4 * t));
}

}  // namespace game::object_scripts
