// Handle kinds and use counts. The special handles have no counts; a
// StageNode counts colour and alpha uses apart, a ConstNode has one byte.
#include "game/shading/nodes.h"
#include "runtime/cpu/guest_call.h"

namespace game::shading {

uint32_t HandleKind(uint32_t handle) {
  if (handle == 0) return 0;
  if (handle == kTextureInput) return 2;
  if (handle == kConstantInput) return 3;
  return guest::Read32(handle);
}

bool IsStage(uint32_t handle) {
  return HandleKind(handle) == kStageType;
}

void AddRef(uint32_t handle, uint32_t channel) {
  switch (HandleKind(handle)) {
    case kStageType:
      StageNode{handle}.uses(channel == kColourChannel ? kColour : kAlpha) += 1;
      break;
    case kConstType:
      ConstNode{handle}.uses() += 1;
      break;
    default:
      break;
  }
}

void Release(uint32_t handle, uint32_t channel) {
  switch (HandleKind(handle)) {
    case kStageType: {
      const StageNode s{handle};
      auto count = s.uses(channel == kColourChannel ? kColour : kAlpha);
      if (count != 0) count -= 1;
      if (s.uses(kColour) != 0 || s.uses(kAlpha) != 0) break;
      // The node stays in its list; only its hold on its sources ends.
      for (int i = 0; i < 4; ++i) {
        for (int h : {kColour, kAlpha}) {
          const Operand o = s.operand(h, i);
          Release(o.source(), o.code());
        }
      }
      break;
    }
    case kConstType: {
      auto count = ConstNode{handle}.uses();
      if (count != 0) count -= 1;
      break;
    }
    default:
      break;
  }
}

}  // namespace game::shading

using namespace game::shading;

GUEST_FUNCTION(000205D0) {
  ctx.eax = HandleKind(guest::Arg(ctx, 0));
  guest::Return(ctx);
}

GUEST_FUNCTION(00020600) {
  AddRef(guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}

GUEST_FUNCTION(00020640) {
  Release(guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}
