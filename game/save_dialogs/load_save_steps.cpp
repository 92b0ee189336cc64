// The step groups that read the SaveImage from unit 0 and write it back
// over the game's existing save. One step runs per frame; a step may run on
// into the next in the same frame.
#include <cstring>

#include "game/match_setup/save_image.h"
#include "game/save_dialogs/save_block.h"
#include "game/save_dialogs/save_dialogs.h"
#include "game/save_dialogs/steps.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::save_dialogs;

namespace {

constexpr uint32_t kLoadBodies[] = {0xBB89C, 0xBB8F6, 0xBB903, 0xBB9DC, 0xBBB9A, 0xBBBC7};
constexpr guest::JumpTable kLoadTable{"load steps", 0xBBBD0, kLoadBodies};
constexpr uint32_t kSaveBodies[] = {0xBBC19, 0xBBD0D, 0xBBD1A, 0xBBDD3, 0xBBEE4, 0xBBF11};
constexpr guest::JumpTable kSaveTable{"save steps", 0xBBF18, kSaveBodies};
constexpr uint32_t kGroupSteps = 9;

// The body the image's table names for `step`; -2 past the table.
int Body(X86Context& ctx, const guest::JumpTable& table, uint32_t step) {
  if (step >= kGroupSteps) return -2;
  const int body = table.Case(step);
  if (body == guest::JumpTable::kUnknown) table.Trap(ctx, step);
  return body;
}

// A buffer for a block of the unit's size, or why there is none.
uint32_t GroupBuffer(Steps& s, uint32_t global, uint32_t& size) {
  size = s.SaveSize();
  if (!BlockSizeAccepted(size) || s.Allocate(global, size) == 0) {
    s.PollWait();
    s.SetMessage(message::kGeneral);
    s.SetTimer(120);
    return 0;
  }
  return guest::Read32(global);
}

uint32_t Missing(Steps& s, uint32_t global) {
  s.Release(global);
  s.SetTimer(0);
  return result::kMissing;
}

// The message word is left alone, so the error screen can show the answer that caused the failure.
// BadSave differs by replacing it and by returning its own result code.
uint32_t Failed(Steps& s, uint32_t global) {
  s.Release(global);
  s.PollWait();
  s.SetTimer(120);
  return result::kFailed;
}

uint32_t BadSave(Steps& s, uint32_t global) {
  s.Release(global);
  s.PollWait();
  s.SetTimer(120);
  s.SetMessage(message::kBadSave);
  return result::kLoadFailed;
}

uint32_t LoadStep(Steps& s, uint32_t step, uint32_t work) {
  X86Context& ctx = s.ctx();
  uint32_t size = 0;
  // `step` and the stored state must advance together: each `continue` follows an AddState(1) that
  // matches the ++step here. Without the AddState the next frame would repeat a finished step;
  // without the ++step this frame would.
  for (int body = Body(ctx, kLoadTable, step);; body = Body(ctx, kLoadTable, ++step)) {
    switch (body) {
      case 0:
        s.SetLoaderSaving();
        if (GroupBuffer(s, kLoadBuffer, size) == 0) return result::kFailed;
        s.AddState(1);
        // Step 1 runs in this same frame and counts down before it draws, so 30 gives 29 frames of
        // notice and the read starts on the 30th.
        s.SetTimer(30);
        continue;
      case 1:
        s.SetTimer(s.Timer() - 1);
        if (s.Timer() >= 1) {
          s.ShowPair(24);
          return 0;
        }
        s.AddState(1);
        continue;
      case 2: {
        if (s.UnitMissing()) return Missing(s, kLoadBuffer);
        s.ShowPair(24);
        const uint32_t buffer = guest::Read32(kLoadBuffer);
        s.SetMessage(s.UnitCall(unit::kRead, {0, buffer, 1, 0, 0}));
        const uint32_t status = s.Status();
        // Status 26 is told apart from other failures because it leads to the bad-save result
        // instead of the general one.
        if (status == 26) return BadSave(s, kLoadBuffer);
        if (status != 0) return Failed(s, kLoadBuffer);
        s.AddState(1);
        // The count is set once, when the read has started; step 3 then spends one try per frame
        // while the answer is pending.
        s.SetRetries(kTransferTries);
        continue;
      }
      case 3: {
        if (s.UnitMissing()) return Missing(s, kLoadBuffer);
        s.ShowPair(24);
        const uint32_t buffer = guest::Read32(kLoadBuffer);
        const uint32_t answer = guest::Call(ctx, sub_000BA8D0, {0, buffer, 1, 0});
        s.SetMessage(answer);
        if (answer == message::kPending) {
          s.SetRetries(s.Retries() - 1);
          if (s.Retries() >= 1) return 0;
          // The last try has gone: with a count of 1, the next pending answer brings it to 0 and
          // ends here. The status is looked at again because the pending answer itself does not
          // say whether the save was bad.
          return s.Status() == 26 ? BadSave(s, kLoadBuffer) : Failed(s, kLoadBuffer);
        }
        if (answer != 0) return Failed(s, kLoadBuffer);
        // The size is asked for again because `size` is local to one call, and this step is often
        // entered in a later frame, where it still holds 0.
        size = s.SaveSize();
        std::memmove(guest::Host(work), guest::Host(buffer), size);
        // The copy in the work block is the one checked, so the buffer can go first and the
        // bad-save exit below has nothing left to release. That exit leaves the rejected data in
        // the work block.
        s.Release(kLoadBuffer);
        if (!BlockIntact(work, size)) {
          s.SetMessage(message::kBadSave);
          s.SetTimer(120);
          return result::kLoadFailed;
        }
        s.PollWait();
        // Only a block that passed BlockIntact gets this far; a damaged one has already returned.
        guest::Call(ctx, sub_0003BC40, {work});
        guest::Write32(kDialogFlags, guest::Read32(kDialogFlags) & ~kOverwriteConfirmed);
        // Five states on from step 3 is step 8, the last of the group, which shows the closing
        // notice for the 60 frames set here.
        s.AddState(5);
        s.SetTimer(60);
        return 0;
      }
      case 4:
        s.Show(26);
        if (s.CountDown()) s.SetState(kClosingState);
        return 0;
      default:
        return 0;
    }
  }
}

uint32_t SaveStep(Steps& s, uint32_t step, uint32_t work) {
  X86Context& ctx = s.ctx();
  // Quick notices shorten the pause before the write from 30 to 10 frames and the final notice
  // from 60 to 10; the transfer itself is the same.
  const bool quick = guest::Read32(kDialogFlags) & kQuickNotices;
  uint32_t size = 0;
  for (int body = Body(ctx, kSaveTable, step);; body = Body(ctx, kSaveTable, ++step)) {
    switch (body) {
      case 0: {
        s.SetLoaderSaving();
        const uint32_t buffer = GroupBuffer(s, kSaveBuffer, size);
        if (buffer == 0) return result::kFailed;
        // The block is built before the pause, so the write in step 2 sends what the work block
        // held at this moment.
        s.BuildBlock(buffer, work, size);
        s.AddState(1);
        s.SetTimer(quick ? 10 : 30);
        continue;
      }
      case 1:
        s.SetTimer(s.Timer() - 1);
        if (s.Timer() >= 1) {
          s.ShowPair(29);
          return 0;
        }
        s.AddState(1);
        continue;
      case 2:
        if (s.UnitMissing()) return Missing(s, kSaveBuffer);
        s.ShowPair(29);
        s.SetMessage(s.UnitCall(unit::kWrite, {0, guest::Read32(kSaveBuffer), 1, 0, 0}));
        if (s.Status() != 0) return Failed(s, kSaveBuffer);
        s.AddState(1);
        s.SetRetries(kTransferTries);
        continue;
      case 3: {
        if (s.UnitMissing()) return Missing(s, kSaveBuffer);
        s.ShowPair(29);
        const uint32_t answer =
            guest::Call(ctx, sub_000BA930, {0, guest::Read32(kSaveBuffer), 1, 0});
        s.SetMessage(answer);
        if (answer == message::kPending) {
          s.SetRetries(s.Retries() - 1);
          return s.Retries() >= 1 ? 0 : Failed(s, kSaveBuffer);
        }
        if (answer != 0) return Failed(s, kSaveBuffer);
        // The buffer has to outlive the write started in step 2, so on success it is released only
        // once the transfer answers 0.
        s.Release(kSaveBuffer);
        s.UnitCall(unit::kClose, {0});
        s.Stamp();
        s.PollWait();
        s.SetTimer(quick ? 10 : 60);
        guest::Call(ctx, sub_0003B7B0);
        s.AddState(5);
        return 0;
      }
      case 4:
        s.Show(31);
        if (s.CountDown()) s.SetState(kClosingState);
        return 0;
      default:
        return 0;
    }
  }
}

// The argument order is record, step, message word, work block, as the load task passes them; the
// step is relative to the group's first state, not the state itself.
void Group(X86Context& ctx, uint32_t (*run)(Steps&, uint32_t, uint32_t)) {
  Steps s(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 2));
  const uint32_t step = guest::Arg(ctx, 1), work = guest::Arg(ctx, 3);
  ctx.eax = run(s, step, work);
  guest::Return(ctx);
}

}  // namespace

GUEST_FUNCTION(000BB880) {
  Group(ctx, LoadStep);
}

GUEST_FUNCTION(000BBC00) {
  Group(ctx, SaveStep);
}
