// The unit-operation steps: after the player agreed on an error screen, run
// the storage unit's operation with a progress notice, then show how it went
// for 120 frames before the flow starts again from its unit check.
#include "game/save_dialogs/save_dialogs.h"
#include "game/save_dialogs/steps.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::save_dialogs;

namespace {

constexpr uint32_t kBodies[] = {0xBB6BC, 0xBB6F9, 0xBB706, 0xBB790, 0xBB7E5, 0xBB6F5};
constexpr guest::JumpTable kTable{"unit operation steps", 0xBB84C, kBodies};
constexpr uint32_t kStepBytes = 0xBB864;
constexpr uint32_t kSteps = 13;
constexpr uint32_t kResultStep = 6, kFailureStep = 10;
constexpr int16_t kResultFrames = 120, kRestartFrames = 30;

uint32_t Missing(Steps& s) {
  s.SetTimer(0);
  return result::kMissing;
}

// The result notice's countdown; a timer already at 0 ends at once.
uint32_t CountResult(Steps& s) {
  if (s.Timer() != 0) {
    s.SetTimer(s.Timer() - 1);
    if (s.Timer() >= 1) return result::kWorking;
  }
  s.SetTimer(kRestartFrames);
  return result::kRestart;
}

uint32_t Step(Steps& s, uint32_t step) {
  X86Context& ctx = s.ctx();
  for (;; ++step) {
    if (step >= kSteps) return 0;
    switch (kTable.CaseOrTrap(ctx, guest::ByteTableEntry(kStepBytes, step))) {
      case 0:
        if (s.UnitMissing()) return Missing(s);
        s.SetTimer(30);
        s.ShowPair(41);
        s.AddState(1);
        return 0;
      case 1:
        s.SetTimer(s.Timer() - 1);
        if (s.Timer() > 0) {
          s.ShowPair(41);
          return 0;
        }
        s.AddState(1);
        continue;
      case 2: {
        if (s.UnitMissing()) return Missing(s);
        s.ShowPair(41);
        const uint32_t answer = guest::Call(ctx, sub_000BA620, {0});
        s.SetMessage(answer);
        if (answer != 0) {
          s.AddState(kFailureStep);
        } else {
          s.UnitCall(unit::kWaitPending, {0});
          s.AddState(kResultStep);
        }
        s.SetTimer(kResultFrames);
        return 0;
      }
      case 3:
        if (s.UnitMissing()) return Missing(s);
        s.Show(43);
        return CountResult(s);
      case 4:
        if (s.UnitMissing()) return Missing(s);
        // An unformatted unit is the error screen's to explain.
        if (s.Message() == message::kUnformatted) return result::kShow;
        s.Show(s.Message());
        return CountResult(s);
      default:
        return 0;
    }
  }
}

}  // namespace

GUEST_FUNCTION(000BB6A0) {
  Steps s(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 2));
  ctx.eax = Step(s, guest::Arg(ctx, 1));
  guest::Return(ctx);
}
