// The error screens of the save flow and the save task. Besides explaining
// the failure they can delete a save the player no longer wants (only on a
// confirmed yes) and send the player to the console's storage management.
#include "game/save_dialogs/error_screens.h"
#include "game/save_dialogs/save_dialogs.h"
#include "runtime/cpu/guest_call.h"

using namespace game::save_dialogs;
using namespace game::save_dialogs::screens;

namespace {

constexpr uint32_t kBodies[] = {0xBD1B1, 0xBD203, 0xBD2EB, 0xBD3C3, 0xBD432, 0xBD55E};
constexpr guest::JumpTable kTable{"save error screens", 0xBD568, kBodies};
constexpr uint32_t kStepBytes = 0xBD580;
constexpr uint32_t kSteps = 16;
constexpr uint32_t kSaveDescriptor = 0x9916B8;

constexpr uint32_t kFailureBodies[] = {0xBD1E5, 0xBD2DB, 0xBD24D};
constexpr guest::JumpTable kFailureTable{"save failure screens", 0xBD590, kFailureBodies};
constexpr uint32_t kFailureBytes = 0xBD571;

constexpr uint32_t kTimedBodies[] = {0xBD48B, 0xBD4A3, 0xBD537};
constexpr guest::JumpTable kTimedTable{"save timed screens", 0xBD5B8, kTimedBodies};
constexpr uint32_t kTimedBytes = 0xBD58B;

void DeleteSave(Steps& s) {
  s.UnitCall(unit::kPoll, {0});
  s.UnitCall(unit::kDeleteSave, {0, kSaveDescriptor});
  s.UnitCall(unit::kWaitPending, {0});
}

uint32_t Failure(Steps& s) {
  const uint32_t word = s.Message();
  switch (WordCase(s.ctx(), kFailureTable, kFailureBytes, word, 47, 69, 0)) {
    case 0:
      ToTimedNotice(s);
      return 0;
    case 1:
      s.SetMessage(65);
      return 0;
    default:
      s.Show(word);
      s.Show(52, 0);
      Select(s, 9);
      if (!Confirmed()) return 0;
      if (s.Timer() == 1) return result::kDone;
      End(s);
      return 0;
  }
}

uint32_t Step(Steps& s, uint32_t step) {
  X86Context& ctx = s.ctx();
  if (step >= kSteps) return 0;
  const uint32_t word = s.Message();
  switch (kTable.CaseOrTrap(ctx, guest::ByteTableEntry(kStepBytes, step))) {
    case 0:
      if (Present(s)) return PresenceChanged(s);
      s.SetMessage(17);
      ToTimedNotice(s);
      return 0;
    case 1:
      if (!PresentAfterWait(s)) return BackToMissingScreen(s);
      return Failure(s);
    case 2:
      if (!PresentAfterWait(s)) return PresenceChanged(s);
      s.Show(word);
      s.Show(54, 0);
      Select(s, 2);
      if (Confirmed()) {
        if (s.Timer() == 1) DeleteSave(s);
        End(s);
      }
      return 0;
    case 3:
      if (Present(s)) return PresenceChanged(s);
      ExplainUntilConfirmed(s, 13);
      return 0;
    case 4:
      if (!PresentAfterWait(s)) return PresenceChanged(s);
      s.Show(word);
      switch (WordCase(ctx, kTimedTable, kTimedBytes, word, 57, 72, 2)) {
        case 0:
          // Without a way out here the screen would stay until the unit
          // is pulled; the player may confirm it away.
          s.Show(65, 0);
          EndOnConfirm(s);
          return 0;
        case 1:
          s.Show(6, 0);
          EndOnConfirmOrLaunch(s);
          return 0;
        default:
          s.Show(13, 0);
          EndOnConfirm(s);
          return 0;
      }
    default:
      return 0;
  }
}

}  // namespace

GUEST_FUNCTION(000BD180) {
  ctx.eax = Enter(ctx, Step);
  guest::Return(ctx);
}
