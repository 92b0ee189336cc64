// Dropping one reference to a class instance without the lock protocol of
// InstanceRelease: the holder that finds the count released (0xFFFF) or at 0
// destroys the instance through its class's release and delete slots.
#include "game/classes/class_registry.h"
#include "game/scene/scene_node.h"
#include "runtime/cpu/guest_call.h"

namespace game::scene {

void DestroyInstance(X86Context& ctx, uint32_t instance) {
  guest::CallAddress(ctx, SlotOf(instance, classes::kRelease), {instance});
  guest::CallAddress(ctx, SlotOf(instance, classes::kDelete), {instance});
}

void DropReference(X86Context& ctx, uint32_t instance) {
  if (instance == 0) return;
  auto refs = guest::At<uint16_t>(instance + kRefs);
  if (refs != kReleased && refs != 0) {
    refs -= 1;
    return;
  }
  DestroyInstance(ctx, instance);
}

}  // namespace game::scene
