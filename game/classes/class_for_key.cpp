// The class lookup that record-driven creation shares.
#include "game/classes/class_for_key.h"
#include "game/classes/class_registry.h"
#include "runtime/cpu/guest_call.h"

namespace game::classes {

uint32_t ClassForKey(X86Context& ctx, uint32_t key, uint32_t override_word, uint32_t fallback) {
  uint32_t cls = key != 0 ? guest::Call(ctx, sub_00012EB0, {key}) : 0;
  if (cls == 0) cls = guest::Read32(override_word);
  return cls != 0 ? cls : fallback;
}

}  // namespace game::classes
