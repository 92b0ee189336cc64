// The start-up load flow's error screens. They explain what went wrong with
// unit 0 and offer what can still be done: repairing the unit (the
// unit-operation steps), leaving for the console's storage management, or
// going on without the save.
#include "game/save_dialogs/error_screens.h"
#include "game/save_dialogs/save_dialogs.h"
#include "runtime/cpu/guest_call.h"

using namespace game::save_dialogs;
using namespace game::save_dialogs::screens;

namespace {

constexpr uint32_t kBodies[] = {0xBCB32, 0xBCB91, 0xBCD83, 0xBCE63, 0xBCED4, 0xBCF5A};
constexpr guest::JumpTable kTable{"start-up error screens", 0xBCF68, kBodies};
constexpr uint32_t kStepBytes = 0xBCF80;
constexpr uint32_t kSteps = 16;

// How a failed wrapper is explained, by its message word.
constexpr uint32_t kFailureBodies[] = {0xBCBEF, 0xBCC30, 0xBCC71, 0xBCCEB, 0xBCCF9};
constexpr guest::JumpTable kFailureTable{"start-up failure screens", 0xBCF90, kFailureBodies};
constexpr uint32_t kFailureBytes = 0xBCF75;
constexpr int kUnknownFailure = 3;

constexpr uint32_t kTimedBodies[] = {0xBCF2A, 0xBCF38};
constexpr guest::JumpTable kTimedTable{"start-up timed screens", 0xBCFC0, kTimedBodies};
constexpr uint32_t kTimedBytes = 0xBCF8F;

// A question on a failure screen: the player's yes repairs the unit.
uint32_t Ask(Steps& s, uint32_t yes_id, bool no_ends) {
  Select(s, yes_id);
  if (!Confirmed()) return 0;
  if (s.Timer() == 1) return result::kDone;
  if (no_ends)
    End(s);
  else
    s.SetMessage(65);
  return 0;
}

uint32_t Failure(Steps& s) {
  X86Context& ctx = s.ctx();
  const uint32_t word = s.Message();
  s.Show(word);
  switch (WordCase(ctx, kFailureTable, kFailureBytes, word, 47, 72, kUnknownFailure)) {
    case 0:
      s.Show(55, 0);
      s.Show(5, 0);
      EndOnConfirm(s);
      return 0;
    case 1:
      s.Show(55, 0);
      s.Show(13, 0);
      EndOnConfirm(s);
      return 0;
    case 2:
      s.Show(52, 0);
      return Ask(s, 9, true);
    case 3:
      s.Show(48, 0);
      [[fallthrough]];
    default:
      s.Show(52, 0);
      return Ask(s, 11, false);
  }
}

uint32_t Step(Steps& s, uint32_t step) {
  X86Context& ctx = s.ctx();
  if (step >= kSteps) return 0;
  const uint32_t word = s.Message();
  switch (kTable.CaseOrTrap(ctx, guest::ByteTableEntry(kStepBytes, step))) {
    case 0:
      if (Present(s)) return PresenceChanged(s);
      s.Show(17);
      s.Show(56, 0);
      s.Show(13, 0);
      EndOnConfirm(s);
      return 0;
    case 1:
      if (!PresentAfterWait(s)) return BackToMissingScreen(s);
      return Failure(s);
    case 2:
      if (!Present(s)) return PresenceChanged(s);
      s.Show(word);
      s.Show(55, 0);
      s.Show(word >= 59 && word <= 61 ? 6 : 5, 0);
      EndOnConfirmOrLaunch(s);
      return 0;
    case 3:
      if (!PresentAfterWait(s)) return PresenceChanged(s);
      ExplainUntilConfirmed(s, 54);
      return 0;
    case 4:
      if (!PresentAfterWait(s)) return PresenceChanged(s);
      s.Show(word);
      if (WordCase(ctx, kTimedTable, kTimedBytes, word, 57, 72, 1) == 0) s.Show(65, 0);
      EndAfterCountDown(s);
      return 0;
    default:
      return 0;
  }
}

}  // namespace

GUEST_FUNCTION(000BCB00) {
  ctx.eax = Enter(ctx, Step);
  guest::Return(ctx);
}
