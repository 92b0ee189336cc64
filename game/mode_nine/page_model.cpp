// The prologue the motion and item pages share.
#include "game/mode_nine/mode_nine.h"
#include "game/model/model_instance.h"
#include "runtime/cpu/guest_call.h"

namespace mode_nine {

uint32_t PageModel(X86Context& ctx, uint32_t b) {
  const uint32_t n = guest::Call(ctx, sub_00072820);
  if (n == 0) {
    guest::Write16(b + state::kModel, 0);
    guest::Write16(b + state::kNode, 0xFFFF);
    return 0;
  }
  // An index left out of range by a release is not reset here.
  if (S16(b + state::kModel) >= static_cast<int32_t>(n)) return 0;
  const uint32_t inst = guest::Call(ctx, sub_00072830, {Wide(S16(b + state::kModel))});
  if (Signed(guest::Read32(inst + game::model::kInstanceNodeCount)) < 0) {
    guest::Write16(b + state::kNode, 0xFFFF);
  } else if (S16(b + state::kNode) < 0) {
    guest::Write16(b + state::kNode, 0);
  }
  return inst;
}

}  // namespace mode_nine
