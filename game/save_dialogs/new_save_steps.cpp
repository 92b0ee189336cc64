// The new-save steps: check the free space, ask the player, create the
// game's save on unit 0, write a fresh block into it and report. A save the
// steps created is deleted again when a later step fails, but never while
// an earlier save of the game is on the unit (the save storage keeps that
// aside until the new one is complete).
#include "game/match_setup/save_image.h"
#include "game/save_dialogs/save_block.h"
#include "game/save_dialogs/save_dialogs.h"
#include "game/save_dialogs/steps.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::save_dialogs;

namespace {

// Works through the creation of a save one frame at a time: Step does the work of the given step,
// moves the state in the record, and returns 0 while the caller should come back next frame.
// Timer, retry count and state sit in the record, and kNewSaveBuffer holds the block from its
// allocation until the write settles or fails. Failures before the save is created go straight to
// the report step; later ones go through the delete step first, except in the finishing step.
constexpr uint32_t kBodies[] = {0xBC47A, 0xBC554, 0xBC5E6, 0xBC621, 0xBC62E, 0xBC6AD, 0xBC6FD,
                                0xBC791, 0xBC8D3, 0xBC9BA, 0xBCA48, 0xBCA77, 0xBCA7F, 0xBCAB5};
constexpr guest::JumpTable kTable{"new-save steps", 0xBCABC, kBodies};
constexpr uint32_t kSteps = 14;
constexpr uint32_t kSaveDescriptor = 0x9916B8;
constexpr uint32_t kSaveExists = 0x9A41C8;

// Shared way out when the unit is gone. Steps before the allocation use it too, when this run has
// no buffer yet.
uint32_t Missing(Steps& s) {
  s.Release(kNewSaveBuffer);
  s.SetTimer(0);
  return result::kMissing;
}

// To the report step with `id` once the unit has settled.
void Report(Steps& s, uint32_t id, int32_t steps_ahead) {
  s.UnitCall(unit::kWaitPending, {0});
  s.SetMessage(id);
  s.AddState(steps_ahead);
  s.SetTimer(0);
}

uint32_t Step(Steps& s, uint32_t step, uint32_t work) {
  X86Context& ctx = s.ctx();
  for (;; ++step) {
    if (step >= kSteps) return 0;
    const int body = kTable.Case(step);
    if (body == guest::JumpTable::kUnknown) kTable.Trap(ctx, step);
    // Case labels are positions in kBodies, not step numbers; the image's table links the two.
    // AddState counts steps: 0 + 12, 4 + 8 and 9 + 3 reach step 12, the report, while 5 + 8, 6 +
    // 7, 7 + 6 and 8 + 5 reach step 13, which deletes and then steps back to 12.
    switch (body) {
      case 0: {
        s.SetLoaderSaving();
        s.Show(15);
        if (s.UnitMissing()) return Missing(s);
        // Checked before anything is created, so a refusal leaves nothing to delete. A size of
        // 2391 could not hold the image and its sum, and 65537 would exceed the work block.
        if (!BlockSizeAccepted(s.SaveSize())) {
          Report(s, message::kGeneral, 12);
          return 0;
        }
        s.UnitCall(unit::kRefreshSpace, {0, 3});
        const uint32_t status = s.Status();
        if (status == 0) {
          s.AddState(1);
          s.SetTimer(0);
        } else {
          Report(s,
                 status == 17   ? message::kFreeSpaceFailed
                 : status == 18 ? message::kNoFreeBlock
                                : message::kGeneral,
                 12);
        }
        return 0;
      }
      case 1: {
        if (s.UnitMissing()) return Missing(s);
        s.Show(37);
        Select(s, 2);
        if (Confirmed()) {
          // The timer word holds the chosen answer here, and 0 means no. The first step left it at
          // 0, so no is preselected.
          if (s.Timer() == 0) {
            s.UnitCall(unit::kWaitPending, {0});
            s.SetState(kClosingState);
          } else {
            s.AddState(1);
          }
        }
        return 0;
      }
      case 2:
        if (s.UnitMissing()) return Missing(s);
        s.SetTimer(30);
        s.ShowPair(36);
        s.AddState(1);
        return 0;
      case 3:
        // Starting from 30, the screen stays for 29 more frames; the thirtieth pass reaches 0 and
        // moves on.
        s.SetTimer(s.Timer() - 1);
        if (s.Timer() > 0) {
          s.ShowPair(36);
          return 0;
        }
        s.AddState(1);
        // The loop's ++step keeps the local step level with the state just advanced, so the create
        // runs in this same frame.
        continue;
      case 4: {
        s.ShowPair(36);
        if (s.UnitMissing()) return Missing(s);
        const uint32_t answer = guest::Call(ctx, sub_000BA7A0, {0, kSaveDescriptor, 1});
        s.SetMessage(answer);
        if (answer != 0) {
          s.UnitCall(unit::kWaitPending, {0});
          s.SetTimer(0);
          s.AddState(8);
        } else {
          s.AddState(1);
        }
        return 0;
      }
      case 5:
        s.ShowPair(36);
        if (s.UnitMissing()) return Missing(s);
        s.UnitCall(unit::kClose, {0});
        s.AddState(s.Status() != 0 ? 8 : 1);
        return 0;
      case 6:
        s.ShowPair(36);
        if (s.UnitMissing()) return Missing(s);
        s.AddState(s.Allocate(kNewSaveBuffer, s.SaveSize()) == 0 ? 7 : 1);
        return 0;
      case 7: {
        s.ShowPair(29);
        if (s.UnitMissing()) return Missing(s);
        const uint32_t buffer = guest::Read32(kNewSaveBuffer);
        s.BuildBlock(buffer, work, s.SaveSize());
        // After a successful call the buffer must stay allocated, because the next step may still
        // find the write pending.
        s.SetMessage(s.UnitCall(unit::kWrite, {0, buffer, 1, 0, 0}));
        if (s.Status() == 0) {
          s.AddState(1);
          s.SetRetries(kTransferTries);
        } else {
          s.Release(kNewSaveBuffer);
          s.AddState(6);
        }
        return 0;
      }
      case 8: {
        if (s.UnitMissing()) return Missing(s);
        s.ShowPair(29);
        const uint32_t answer =
            guest::Call(ctx, sub_000BA930, {0, guest::Read32(kNewSaveBuffer), 1, 0});
        s.SetMessage(answer);
        if (answer == 0) {
          s.Release(kNewSaveBuffer);
          s.AddState(1);
          s.SetRetries(kTransferTries);
        } else if (answer == message::kPending) {
          // The state stays put, so the next frame asks again until the tries run out. Other
          // nonzero answers give up at once.
          s.SetRetries(s.Retries() - 1);
          if (s.Retries() < 1) {
            s.Release(kNewSaveBuffer);
            s.AddState(5);
          }
        } else {
          s.Release(kNewSaveBuffer);
          s.AddState(5);
        }
        return 0;
      }
      case 9:
        s.ShowPair(29);
        if (s.UnitMissing()) return Missing(s);
        s.UnitCall(unit::kFinish, {0});
        if (s.Status() == 0) {
          s.UnitCall(unit::kClose, {0});
          s.Stamp();
          s.PollWait();
          guest::Call(ctx, sub_0003B7B0);
          s.SetTimer(60);
          s.AddState(1);
          return 0;
        }
        // The block is completely written: a unit that never settles is
        // reported, and the save stays.
        s.SetRetries(s.Retries() - 1);
        if (s.Retries() < 1) {
          s.PollWait();
          s.SetMessage(message::kGeneral);
          s.SetTimer(0);
          s.AddState(3);
        }
        return 0;
      case 10:
        s.Show(31);
        return s.CountDown() ? result::kDone : 0;
      case 11:
        return result::kShow;
      case 12:
        s.UnitCall(unit::kPoll, {0});
        if (guest::Read32(kSaveExists) == 0) s.UnitCall(unit::kDeleteSave, {0, kSaveDescriptor});
        s.UnitCall(unit::kWaitPending, {0});
        s.SetMessage(message::kGeneral);
        s.AddState(-1);
        s.SetTimer(0);
        return 0;
      default:
        return 0;
    }
  }
}

}  // namespace

GUEST_FUNCTION(000BC460) {
  Steps s(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 2));
  ctx.eax = Step(s, guest::Arg(ctx, 1), guest::Arg(ctx, 3));
  guest::Return(ctx);
}
