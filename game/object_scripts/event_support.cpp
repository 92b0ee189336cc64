// What the call-table handlers share: posting an event, part matrices and
// the directions they turn by a part's rotation.
#include "game/model/model_instance.h"
#include "game/object_scripts/object_scripts.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/guest_call.h"

GUEST_DECLARE(0007BFF0);  // TaskSendToPriority(priority, message, limit)
GUEST_DECLARE(0009DA70);  // NodeMatrixOf(part map, instance, part)
GUEST_DECLARE(0009D930);  // AnglesToDirection3(out, b, c)
GUEST_DECLARE(00033730);  // DirectionTransform(m, d, out)

namespace game::object_scripts {

void SignalObjectEvent(X86Context& ctx) {
  guest::Call(ctx, sub_0007BFF0, {kGroupPriority, kEventMessage, 1});
}

uint32_t NodeMatrix(X86Context& ctx, uint32_t actor, uint32_t part) {
  return guest::Call(
      ctx, sub_0009DA70,
      {guest::Read32(actor + kActorPartMap), guest::Read32(actor + kActorInstance), part});
}

uint32_t ModelNodeScene(uint32_t instance, uint32_t index) {
  return guest::Read32(guest::Read32(instance + model::kInstanceNodes) +
                       index * model::kModelNodeSize + model::kModelNodeScene);
}

bool Facing(uint32_t actor) {
  return (guest::Read8(guest::Read32(actor + kActorPartMap)) & kFacing) != 0;
}

uint32_t MirroredYaw(uint32_t actor, uint32_t yaw) {
  return Facing(actor) ? 4096 - yaw : yaw;
}

void TurnedDirection(X86Context& ctx, uint32_t out, uint32_t m, uint32_t p, uint32_t y) {
  ctx.esp -= 16;
  const uint32_t d = ctx.esp;
  guest::Call(ctx, sub_0009D930, {d, 0x8000 - 16 * p, 0x4000 + 16 * y});
  guest::Call(ctx, sub_00033730, {m, d, out});
  ctx.esp += 16;
}

void PositionOf(uint32_t out, uint32_t m) {
  for (uint32_t i = 0; i < 3; ++i) guest::Write32(out + 4 * i, guest::Read32(m + 12 + 16 * i));
}

}  // namespace game::object_scripts
