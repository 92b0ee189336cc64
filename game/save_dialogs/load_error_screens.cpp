// The load task's error screens: timed notices for the most part, since the
// task runs while the game goes on; every way out brings its question back.
#include "game/save_dialogs/error_screens.h"
#include "game/save_dialogs/save_dialogs.h"
#include "runtime/cpu/guest_call.h"

using namespace game::save_dialogs;
using namespace game::save_dialogs::screens;

namespace {

constexpr uint32_t kBodies[] = {0xBD00A, 0xBD03B, 0xBD069, 0xBD0C1, 0xBD0DB, 0xBD14B};
constexpr guest::JumpTable kTable{"load error screens", 0xBD150, kBodies};
constexpr uint32_t kStepBytes = 0xBD168;
// The sixteen steps are states 0xC1 to 0xD0 of the load task, so its find error 0xCE enters at
// step 13 and its timed error 0xD0 at step 15.
constexpr uint32_t kSteps = 16;

uint32_t Step(Steps& s, uint32_t step) {
  X86Context& ctx = s.ctx();
  if (step >= kSteps) return 0;
  const uint32_t word = s.Message();
  switch (kTable.CaseOrTrap(ctx, guest::ByteTableEntry(kStepBytes, step))) {
    // Cases 0 and 3 belong to an absent unit and leave when it is present; cases 1, 2 and 4 are
    // the reverse. A nonzero result makes the load task return to state 1, its question.
    case 0:
      if (Present(s)) return PresenceChanged(s);
      s.SetMessage(17);
      ToTimedNotice(s);
      return 0;
    case 1:
      if (!PresentAfterWait(s)) return BackToMissingScreen(s);
      ToTimedNotice(s);
      return 0;
    case 2:
      if (!PresentAfterWait(s)) return PresenceChanged(s);
      ExplainUntilConfirmed(s, 54);
      return 0;
    case 3:
      if (Present(s)) return PresenceChanged(s);
      s.Show(word);
      EndAfterCountDown(s);
      return 0;
    case 4:
      if (!PresentAfterWait(s)) return PresenceChanged(s);
      s.Show(word);
      // These three messages get 65 as an additional line, drawn in the same frame under the same
      // countdown.
      if (word == message::kCreateFailed || word == message::kUnformatted ||
          word == message::kDamaged)
        s.Show(65, 0);
      EndAfterCountDown(s);
      return 0;
    default:
      return 0;
  }
}

}  // namespace

GUEST_FUNCTION(000BCFE0) {
  ctx.eax = Enter(ctx, Step);
  guest::Return(ctx);
}
