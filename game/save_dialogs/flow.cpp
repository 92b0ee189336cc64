// What every save-data flow does around its own steps: the frame pattern of
// the flows that run their own frame loop, the work block, the closing
// step's wait, and the yes/no questions of the screens.
#include "game/files/load_queue.h"
#include "game/pads/pad_words.h"
#include "game/save_dialogs/save_block.h"
#include "game/save_dialogs/save_dialogs.h"
#include "game/save_dialogs/steps.h"
#include "game/system/frame.h"
#include "runtime/cpu/guest_call.h"

namespace game::save_dialogs {

bool Confirmed() {
  return (guest::Read32(kPadWord) & kPadConfirm) != 0;
}

void Select(Steps& s, uint32_t yes_id) {
  s.Show(s.Timer() == 1 ? yes_id : yes_id + 1, 0);
  const uint32_t pad = guest::Read32(kPadWord);
  if (pad & kPadYes) s.SetTimer(1);
  if (pad & kPadNo) s.SetTimer(0);
}

void ClearLoaderSaving() {
  guest::Write32(kLoaderFlags, guest::Read32(kLoaderFlags) & ~kLoaderSaving);
}

void SettlePending(Steps& s) {
  if (s.UnitCall(unit::kFlagBit1, {0}) == 0) s.UnitCall(unit::kWaitPending, {0});
}

void BeginFrame(X86Context& ctx) {
  guest::Write32(system::kSuppressDisplayList, 0);
  guest::Call(ctx, sub_00078D70, {0});
  guest::Call(ctx, sub_0007B7E0);
}

void EndFrame(X86Context& ctx) {
  guest::Call(ctx, sub_00079220);
}

}  // namespace game::save_dialogs
