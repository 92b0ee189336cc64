// The pieces every top-level save-data flow is built from.
#include "game/save_dialogs/flows.h"

#include "game/heap/game_heap.h"
#include "game/save_dialogs/save_block.h"
#include "game/save_dialogs/save_dialogs.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"

namespace game::save_dialogs {

namespace {
// The frame services: the loader step (0), the pad update, and the draw and
// present of one whole frame.
}  // namespace

// The word is stored even when the heap returns 0, so a later FreeWorkBlock finds nothing to free.
uint32_t NewWorkBlock(X86Context& ctx) {
  const uint32_t block = guest::Call(ctx, sub_00079FF0, {heap::kGameHeap, kWorkBlockBytes});
  guest::Write32(kWorkBlock, block);
  if (block != 0) guest::Fill(block, 0xFF, kWorkBlockBytes);
  return block;
}

// The global is cleared before the heap call, which makes a second call, or one after a failed
// allocation, do nothing.
void FreeWorkBlock(X86Context& ctx) {
  const uint32_t block = guest::Read32(kWorkBlock);
  if (block == 0) return;
  guest::Write32(kWorkBlock, 0);
  guest::Call(ctx, sub_00079FA0, {heap::kGameHeap, block});
}

// Callers return at once on true, because the state already points at the error screens.
bool UnitGone(Steps& s) {
  if (!s.UnitMissing()) return false;
  s.SetTimer(0);
  s.SetState(state::kErrors);
  return true;
}

// False means either still waiting or already sent to the error screens. The timer drops first, so
// 30 gives at most 29 frames of notice.
bool AwaitUnit(Steps& s, uint32_t next) {
  s.SetTimer(s.Timer() - 1);
  if (s.Timer() > 0) {
    s.Show(15);
    if (guest::Call(s.ctx(), sub_000BA4F0, {0}) != 0) return false;
    // An answer of 0 ends the wait early; the absence check below then decides between `next` and
    // the errors.
    s.SetTimer(-1);
  }
  if (s.UnitCall(unit::kAbsent, {0}) != 0) {
    s.SetTimer(0);
    s.SetState(state::kErrors);
    return false;
  }
  s.SetState(next);
  return true;
}

bool Paused(Steps& s, uint32_t next) {
  s.SetTimer(s.Timer() - 1);
  if (s.Timer() > 0) {
    s.Show(15);
    return false;
  }
  s.SetState(next);
  return true;
}

// The timer doubles as the selection: 1 is yes. With both buttons down, no wins because it is
// stored last.
bool Asked(Steps& s) {
  s.Show(s.Timer() == 1 ? 2 : 3, 0);
  const uint32_t pad = guest::Read32(kPadWord);
  if (pad & kPadYes) s.SetTimer(1);
  if (pad & kPadNo) s.SetTimer(0);
  return (pad & kPadConfirm) != 0;
}

void Close(Steps& s, uint32_t clear) {
  if (s.UnitCall(unit::kFlagBit1, {0}) == 0) s.UnitCall(unit::kWaitPending, {0});
  guest::Write32(kLoaderFlags, guest::Read32(kLoaderFlags) & ~kLoaderSaving);
  // Finished is set after the clearing, so it survives a `clear` that contains it: 0x12 with clear
  // 0x7 becomes 0x14.
  guest::Write32(kDialogFlags, (guest::Read32(kDialogFlags) & ~clear) | kFlowFinished);
  FreeWorkBlock(s.ctx());
}

uint32_t StartFlowTask(X86Context& ctx, uint32_t handler, uint32_t argument) {
  const uint32_t data = guest::Call(ctx, sub_0007BD30, {kFlowTaskPriority, handler, kRecordBytes});
  if (data != 0) {
    guest::Write32(data + record::kState, 0);
    guest::Write32(data + record::kMode, argument);
  }
  return data;
}

void UnitOperationRange(Steps& s, uint32_t st) {
  // Zero leaves the state to the steps themselves; the signed cast lets 0xFFFFFFFF count as done.
  const int32_t r = static_cast<int32_t>(UnitOperationSteps(s, st - state::kUnitOperation));
  if (r < 0) s.SetState(1);
  if (r == 1) s.SetState(state::kErrors);
  if (r > 1) s.SetState(state::kTimedError);
}

}  // namespace game::save_dialogs
