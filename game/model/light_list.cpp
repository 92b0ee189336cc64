// The length of a model resource's light list.
#include "game/model/model_instance.h"
#include "runtime/cpu/guest_call.h"

using namespace game::model;

// (record) -> the number of words before the zero ending the list at record
// +8; a record without a list has none.
GUEST_FUNCTION(00072390) {
  const uint32_t list = guest::Read32(guest::Arg(ctx, 0) + kListsLights);
  uint32_t n = 0;
  if (list != 0) {
    while (guest::Read32(list + 4 * n) != 0) ++n;
  }
  ctx.eax = n;
  guest::Return(ctx);
}
