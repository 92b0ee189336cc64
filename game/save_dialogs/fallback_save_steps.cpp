// The fallback save: writes the block like the save steps, but when the
// write cannot even start while the save's folder exists (its file cannot
// be opened) it hands over to the new-save steps. With no such folder there
// is nothing to rebuild and the group fails without creating or deleting
// anything.
#include "game/match_setup/save_image.h"
#include "game/save_dialogs/save_block.h"
#include "game/save_dialogs/save_dialogs.h"
#include "game/save_dialogs/steps.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::save_dialogs;

namespace {

constexpr uint32_t kBodies[] = {0xBBF5C, 0xBC00F, 0xBC1BE, 0xBC2D1, 0xBC3CD, 0xBC402};
constexpr guest::JumpTable kTable{"fallback save steps", 0xBC438, kBodies};
constexpr uint32_t kSteps = 10;
constexpr uint32_t kSaveExists = 0x9A41C8;
constexpr uint32_t kNewSaveRebuild = 0x53, kNewSaveReport = 0x5D;

uint32_t Failed(Steps& s) {
  s.Release(kFallbackBuffer);
  s.PollWait();
  s.SetTimer(120);
  return result::kFailed;
}

uint32_t Missing(Steps& s) {
  s.Release(kFallbackBuffer);
  s.SetTimer(0);
  return result::kMissing;
}

void Saved(Steps& s, int16_t timer) {
  s.UnitCall(unit::kClose, {0});
  s.Stamp();
  s.PollWait();
  guest::Call(s.ctx(), sub_0003B7B0);
  s.AddState(5);
  s.SetTimer(timer);
}

uint32_t Step(Steps& s, uint32_t step, uint32_t work) {
  X86Context& ctx = s.ctx();
  if (step >= kSteps) return 0;
  int body = kTable.Case(step);
  if (body == guest::JumpTable::kUnknown) kTable.Trap(ctx, step);
  const uint32_t rec = guest::Arg(ctx, 0);
  switch (body) {
    case 0: {
      s.SetLoaderSaving();
      s.ShowPair(29);
      if (s.UnitMissing()) return Missing(s);
      const uint32_t size = s.SaveSize();
      if (!BlockSizeAccepted(size) || s.Allocate(kFallbackBuffer, size) == 0) {
        s.PollWait();
        s.SetMessage(message::kGeneral);
        s.SetTimer(120);
        return result::kFailed;
      }
      s.AddState(1);
      return 0;
    }
    case 1: {
      s.ShowPair(29);
      if (s.UnitMissing()) return Missing(s);
      const uint32_t buffer = guest::Read32(kFallbackBuffer);
      s.BuildBlock(buffer, work, s.SaveSize());
      s.SetMessage(s.UnitCall(unit::kWrite, {0, buffer, 1, 0, 0}));
      if (s.Status() == 0) {
        s.AddState(1);
        s.SetRetries(kTransferTries);
        return 0;
      }
      if (guest::Read32(kSaveExists) != 1) return Failed(s);
      // The folder is there but its file cannot be written: rebuild it with
      // the new-save steps, which keep the old save until the new is whole.
      s.Release(kFallbackBuffer);
      s.SetState(kNewSaveRebuild);
      if (FreeBlocks(ctx, 0) < 1) {
        s.UnitCall(unit::kWaitPending, {0});
        s.SetMessage(message::kNoFreeBlock);
        s.SetState(kNewSaveReport);
      }
      return 0;
    }
    case 2: {
      if (s.UnitMissing()) return Missing(s);
      s.ShowPair(29);
      const uint32_t answer =
          guest::Call(ctx, sub_000BA930, {0, guest::Read32(kFallbackBuffer), 1, 0});
      s.SetMessage(answer);
      if (answer == message::kPending) {
        s.SetRetries(s.Retries() - 1);
        return s.Retries() >= 1 ? 0 : Failed(s);
      }
      if (answer != 0) return Failed(s);
      s.Release(kFallbackBuffer);
      s.AddState(1);
      return 0;
    }
    case 3:
      if (guest::Read32(rec + record::kNoSave) == 0) {
        Saved(s, 30);
        return Step(s, 8, work);
      }
      s.ShowPair(29);
      if (s.UnitMissing()) {
        s.SetTimer(0);
        return result::kMissing;
      }
      s.UnitCall(unit::kFinish, {0});
      if (s.Status() == 0) {
        Saved(s, 60);
        return 0;
      }
      s.PollWait();
      s.SetTimer(120);
      return result::kFailed;
    case 4:
      s.Show(29);
      if (s.CountDown()) {
        s.AddState(1);
        s.SetTimer(60);
      }
      return 0;
    default:
      s.Show(31);
      if (s.CountDown()) s.SetState(kClosingState);
      return 0;
  }
}

}  // namespace

GUEST_FUNCTION(000BBF40) {
  Steps s(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 2));
  ctx.eax = Step(s, guest::Arg(ctx, 1), guest::Arg(ctx, 3));
  guest::Return(ctx);
}
