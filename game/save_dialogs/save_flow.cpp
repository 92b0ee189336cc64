// The modal save flow: runs its own frames until the save is written, the
// player declines or an error screen ends it. A quick save of a SaveImage
// with nothing new in it does nothing at all.
#include "game/save_dialogs/save_flow.h"
#include "game/heap/game_heap.h"
#include "game/render_device/locals.h"
#include "game/save_dialogs/flows.h"
#include "game/save_dialogs/save_dialogs.h"
#include "runtime/cpu/guest_call.h"

using namespace game::save_dialogs;

namespace {

uint32_t RunSaveFlow(X86Context& ctx, uint32_t quick) {
  if ((guest::Read32(kDialogFlags) & kFlowRunning) != 0) return 0;
  if (quick != 0 && guest::Read32(kSaveDirty) == 0) return 0;
  if (NewWorkBlock(ctx) == 0) return 0;
  const uint32_t rec = guest::Call(ctx, sub_00079FF0, {game::heap::kGameHeap, kRecordBytes});
  if (rec == 0) {
    FreeWorkBlock(ctx);
    return 0;
  }
  guest::Fill(rec, 0, kRecordBytes);
  guest::Write32(rec + record::kMode, quick);
  game::render_device::Locals message(ctx, 4);
  guest::Write32(message.at(), 0);
  Steps s(ctx, rec, message.at());
  RunFrames(ctx, [&s] { return SaveFrame(s, SaveForm::kFlow); });
  return 1;
}

}  // namespace

GUEST_FUNCTION(000BE110) {
  ctx.eax = RunSaveFlow(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}
