// NodeBaseClass: the parent of the game's node-like objects (scene nodes,
// camera views, lights, materials). It adds only the 8-byte instance header
// {descriptor, u16 owner count minus one, u16 user count}; the owner and user
// releases destroy an object once both counts are gone.
#include "game/classes/class_registry.h"
#include "runtime/cpu/guest_call.h"

namespace {

constexpr uint32_t kCategory = 0x13FCDC;
constexpr uint32_t kClassName = 0x140B20;
constexpr uint32_t kDescriptorSize = 60;
constexpr uint32_t kInstanceSize = 8;

}  // namespace

// The descriptor's registration routine -> RegisterClass's result.
GUEST_FUNCTION(0001C570) {
  using namespace game::classes;
  ctx.eax = guest::Call(
      ctx, sub_00012D20,
      {kNodeBaseClass, kRootClass, kCategory, kClassName, kDescriptorSize, kInstanceSize});
  guest::Return(ctx);
}
