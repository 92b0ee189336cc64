// A model's draw set-up: colour constants, draw state, materials and the
// compiled stages, over its material chain with the shared materials added.
#include "game/lights/lights.h"
#include "game/materials/materials.h"
#include "game/model/model.h"
#include "game/render_device/render_device.h"
#include "runtime/cpu/guest_call.h"

using namespace game::model;

namespace game::model {

// The shared list goes behind the chain's last material (an empty chain
// becomes the shared list itself), and the shared front material, when it
// asks for it, in front.
MaterialChain::MaterialChain(uint32_t model, uint32_t flags)
    : first_(guest::Read32(model + kMaterials)) {
  const uint32_t shared = guest::Read32(kSharedMaterials);
  if ((flags & kSharedList) != 0 && shared != 0) {
    uint32_t link = model + kMaterials;
    while (guest::Read32(link) != 0) link = guest::Read32(link) + kMatNext;
    guest::Write32(link, shared);
    linked_at_ = link;
    first_ = guest::Read32(model + kMaterials);
  }
  const uint32_t front = guest::Read32(kFrontMaterial);
  if ((flags & kSharedFront) != 0 && front != 0 && guest::Read32(front + kMatFrontSwitch) != 0) {
    guest::Write32(front + kMatNext, first_);
    first_ = front;
  }
}

void MaterialChain::Undo() {
  if (linked_at_ != 0) guest::Write32(linked_at_, 0);
  linked_at_ = 0;
}

}  // namespace game::model

namespace {

void ApplyStages(X86Context& ctx, uint32_t model, uint32_t chain, uint32_t flags) {
  guest::Call(ctx, sub_00021930, {guest::Read32(model + kRecords), guest::Read32(model + kNodes)});
  guest::Call(ctx, sub_000257F0, {chain, flags});
}

}  // namespace

// Slot 5 (model, draw flags).
GUEST_FUNCTION(0001B1B0) {
  const uint32_t model = guest::Arg(ctx, 0);
  const uint32_t flags = guest::Read32(model + kFlags);
  const uint32_t r = guest::Read32(model + kColours);
  guest::Call(ctx, sub_000203F0);
  guest::Call(
      ctx, sub_0001FE00,
      {guest::Read32(r), guest::Read32(r + 4), guest::Read32(r + 8), guest::Read32(r + 12)});
  if ((flags & kSecondColour) != 0) guest::Call(ctx, sub_0001F560, {guest::Read32(r + 16)});
  MaterialChain chain(model, flags);
  guest::Call(ctx, sub_0001FD80, {flags, guest::Read32(model + kDrawState)});
  guest::Call(ctx, sub_00025BF0, {chain.first()});
  guest::Call(ctx, sub_000241A0, {chain.first()});
  ApplyStages(ctx, model, chain.first(), flags);
  chain.Undo();
  guest::Return(ctx);
}

// Slot 8 (model, chain, flags).
GUEST_FUNCTION(0001B180) {
  ApplyStages(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2));
  guest::Return(ctx);
}

// Slot 10 (model).
GUEST_FUNCTION(0001B280) {
  guest::Call(ctx, sub_00025BF0, {0});
  guest::Return(ctx);
}
