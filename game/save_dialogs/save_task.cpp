// The save task: the save flow's steps, one frame per task message 0, while
// the rest of the game keeps running its frames. Its panel is translucent.
#include "game/save_dialogs/flows.h"
#include "game/save_dialogs/save_dialogs.h"
#include "game/save_dialogs/save_flow.h"
#include "runtime/cpu/guest_call.h"

using namespace game::save_dialogs;

namespace {
constexpr uint32_t kSaveTaskHandler = 0xBE8B0;
}  // namespace

GUEST_FUNCTION(000BEF90) {
  ctx.eax = StartFlowTask(ctx, kSaveTaskHandler, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

GUEST_FUNCTION(000BE8B0) {
  const uint32_t data = guest::Arg(ctx, 0);
  if (guest::Arg(ctx, 1) == 0) {
    Steps s(ctx, data, data + record::kMessage);
    SaveFrame(s, SaveForm::kTask);
  }
  ctx.eax = 0;
  guest::Return(ctx);
}
