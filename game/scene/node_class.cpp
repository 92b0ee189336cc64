// SceneNodeClass: registration, construction, class reset, and the small
// accessors and hooks other subsystems call by name.
#include "game/classes/class_registry.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/guest_call.h"

using namespace game::scene;
using game::classes::Descriptor;

namespace {

struct SlotFunction {
  uint32_t slot, address;
};
constexpr SlotFunction kSlots[] = {{1, 0x171C0}, {2, 0x17C20}, {4, 0x171F0},
                                   {5, 0x17380}, {6, 0x18D30}, {7, 0x15110},
                                   {8, 0x14910}, {9, 0x17B90}, {10, 0x18160}};

uint32_t ParentSlot(uint32_t k) {
  return Descriptor{Descriptor{kSceneNodeClass}.parent()}.slot(k);
}

void StoreHook(X86Context& ctx, uint32_t global) {
  guest::Write32(global, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

}  // namespace

GUEST_FUNCTION(00019010) {
  guest::Call(ctx, sub_00012D20,
              {kSceneNodeClass, game::classes::kNodeBaseClass, kCategoryText, kClassNameText,
               kDescriptorSize, kNodeSize});
  const Descriptor d{kSceneNodeClass};
  for (const SlotFunction& s : kSlots) d.slot(s.slot) = s.address;
  guest::Return(ctx);
}

GUEST_FUNCTION(00017110) {
  const uint32_t override_class = guest::Read32(kNodeClassOverride);
  ctx.eax =
      guest::Call(ctx, sub_00012E50, {override_class != 0 ? override_class : kSceneNodeClass});
  guest::Return(ctx);
}

// Slot 1: a new node has unit scale and is dirty.
GUEST_FUNCTION(000171C0) {
  const uint32_t node = guest::Arg(ctx, 0);
  const int32_t r = static_cast<int32_t>(guest::CallAddress(ctx, ParentSlot(1), {node}));
  if (r >= 0) {
    for (uint32_t i = 0; i < 3; ++i) guest::WriteF32(node + kScale + 4 * i, 1.0f);
    guest::Write32(node + kFlags, kDirty);
    ctx.eax = 0;
  } else {
    ctx.eax = static_cast<uint32_t>(r);
  }
  guest::Return(ctx);
}

// Slot 4: forgets the globals that name the class being reset; the drawing
// node is dropped without a release, its memory going with the class.
GUEST_FUNCTION(000171F0) {
  const uint32_t k = guest::Arg(ctx, 0);
  if (guest::Read32(kNodeClassOverride) == k) guest::Write32(kNodeClassOverride, 0);
  if (k == kSceneNodeClass) {
    guest::Write32(kPropertyHandlers, 0);
    guest::Write32(kDrawingNode, 0);
  }
  guest::CallAddress(ctx, ParentSlot(4), {k});
  guest::Return(ctx);
}

// (node) -> the attached object it owns, 0 when it only borrows one.
GUEST_FUNCTION(000170E0) {
  const uint32_t node = guest::Arg(ctx, 0);
  ctx.eax = 0;
  if (node != 0 && (guest::Read16(node + kFlags) & kSharedAttached) == 0) {
    ctx.eax = guest::Read32(node + kAttached);
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00017100) {
  const uint32_t node = guest::Arg(ctx, 0);
  ctx.eax = node != 0 ? guest::Read32(node + kFlags) : 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(00017130) {
  ctx.eax = guest::Read32(kDrawingNode);
  guest::Return(ctx);
}

// (node or 0): the drawing node is held with a reference of its own.
GUEST_FUNCTION(00017660) {
  const uint32_t node = guest::Arg(ctx, 0);
  if (node != 0) guest::At<uint16_t>(node + kRefs) += 1;
  if (const uint32_t previous = guest::Read32(kDrawingNode)) {
    guest::Call(ctx, sub_000174E0, {previous});
  }
  guest::Write32(kDrawingNode, node);
  guest::Return(ctx);
}

GUEST_FUNCTION(00017190) {
  StoreHook(ctx, kEmitterHook);
}
GUEST_FUNCTION(000171A0) {
  StoreHook(ctx, kSoundHook);
}
GUEST_FUNCTION(000171B0) {
  StoreHook(ctx, kEffectHook);
}
