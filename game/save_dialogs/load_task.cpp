// The load task: asks whether to load the game's save and, on yes, opens
// unit 0 and loads it into the SaveImage while the game keeps running its
// frames. Its panel is translucent. A task started while another flow runs,
// or without room for its work block, ends unseen.
#include "game/save_dialogs/flows.h"
#include "game/save_dialogs/save_dialogs.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::save_dialogs;

namespace {

constexpr uint32_t kLoadTaskHandler = 0xBDBD0;
constexpr uint32_t kStepBytes = 0xBDFF0;
constexpr uint32_t kBodies[] = {0xBDC03, 0xBDC6B, 0xBDCE5, 0xBDD23, 0xBDD51, 0xBDD61,
                                0xBDDB4, 0xBDE10, 0xBDE8E, 0xBDEC1, 0xBDF19, 0xBDF28};
constexpr guest::JumpTable kSteps{"load task steps", 0xBDFC0, kBodies};
// The values are positions in kBodies, so both lists must keep the same order.
enum Step {
  kStart,
  kAsk,
  kAwaitUnit,
  kCheck,
  kPause,
  kFreeSpace,
  kFind,
  kOpen,
  kToLoad,
  kClosing,
  kFreed,
  kRange
};
constexpr int16_t kErrorFrames = 120;

void Start(Steps& s) {
  const uint32_t flags = guest::Read32(kDialogFlags);
  // The running test comes first so that NewWorkBlock cannot overwrite the other flow's block
  // pointer. Going to the freed state instead of the closing one skips Close, which would free
  // that block and change that flow's flags.
  if ((flags & kFlowRunning) != 0 || NewWorkBlock(s.ctx()) == 0) return s.SetState(state::kFreed);
  s.UnitCall(unit::kReset, {1});
  guest::Write32(kDialogFlags, (flags & ~0x17u) | kFlowRunning | kTranslucentPanel);
  // Timer 0 makes no the selected answer when the question first appears.
  s.SetTimer(0);
  s.SetState(1);
}

void Ask(Steps& s) {
  s.Show(28);
  if (!Asked(s)) return;
  // Asked has applied this frame's pad input to the timer, so 0 here is the confirmed no.
  if (s.Timer() == 0) return s.SetState(state::kClosing);
  // From here the timer stops being the answer and becomes the frame limit for AwaitUnit.
  s.SetTimer(30);
  s.SetState(2);
}

// No UnitGone test is needed here on the normal path: AwaitUnit checked for the unit earlier in
// the same frame.
void Check(Steps& s) {
  s.Show(15);
  const uint32_t answer = guest::Call(s.ctx(), sub_000BA510, {0});
  s.SetMessage(answer);
  if (answer != 0) return ToErrors(s, state::kTimedError, kErrorFrames);
  s.SetState(4);
  s.SetTimer(10);
}

void FreeSpace(Steps& s) {
  s.Show(15);
  if (UnitGone(s)) return;
  const uint32_t answer = guest::Call(s.ctx(), sub_000BA700, {0});
  s.SetMessage(answer);
  if (answer != 0) return ToErrors(s, state::kTimedError, kErrorFrames);
  s.SetState(6);
}

void Find(Steps& s) {
  s.Show(15);
  if (UnitGone(s)) return;
  const uint32_t answer = guest::Call(s.ctx(), sub_000BA740, {0, kSaveName, 1});
  s.SetMessage(answer);
  // Two answers go to error state 0xCE, the others to 0xD0. kNoRoom is replaced by kNoSaveFound
  // before it is shown.
  switch (answer) {
    case 0:
      return s.SetState(7);
    case message::kCreateFailed:
    case message::kBadSave:
      return ToErrors(s, state::kFindError, kErrorFrames);
    case message::kNoRoom:
      s.SetMessage(message::kNoSaveFound);
      return ToErrors(s, state::kTimedError, kErrorFrames);
    default:
      return ToErrors(s, state::kTimedError, kErrorFrames);
  }
}

void Open(Steps& s) {
  s.Show(15);
  if (UnitGone(s)) return;
  s.UnitCall(unit::kClose, {0});
  if (s.Status() != 0) {
    s.SetMessage(message::kStatusFailed);
    return ToErrors(s, state::kTimedError, 60);
  }
  const uint32_t unit_record = s.UnitCall(unit::kRecord, {0});
  // All ones in this word of the unit record is handled as a bad save, before the stamp is taken
  // from the same record.
  if (guest::Read32(unit_record + 0x38) == 0xFFFFFFFF) {
    s.SetMessage(message::kBadSave);
    return ToErrors(s, state::kFindError, kErrorFrames);
  }
  guest::Write32(kUnitStamp, guest::Read32(unit_record + 0x24));
  s.SetState(8);
}

void Range(Steps& s) {
  const uint32_t st = static_cast<uint32_t>(s.State());
  if (state::In(st, state::kLoad)) {
    const uint32_t r =
        guest::Call(s.ctx(), sub_000BB880,
                    {s.record(), st - state::kLoad, s.message_word(), guest::Read32(kWorkBlock)});
    // A result of 1 becomes state 0xC1, 2 becomes 0xC2, and so on, so the result codes pick the
    // error screen. Zero keeps whatever state the load steps stored.
    if (r != 0) s.SetState(state::kErrors - 1 + r);
  } else if (state::In(st, state::kUnitOperation)) {
    UnitOperationRange(s, st);
  } else if (state::In(st, state::kErrors)) {
    // Any way out of the error screens leads to state 1, so the player is asked again instead of
    // the task ending.
    if (LoadErrorSteps(s, st - state::kErrors) != 0) s.SetState(1);
  }
}

void Frame(Steps& s) {
  // The loop repeats only when a wait or pause has just ended, so the next step runs in the same
  // frame; every other step returns.
  for (;;) {
    const uint32_t st = static_cast<uint32_t>(s.State());
    // The byte table is read only for states below 0xF2. Larger ones, including a negative state
    // seen as unsigned, go to Range, which ignores what lies outside its three groups.
    const int step = st >= state::kRangeSteps
                         ? kRange
                         : kSteps.CaseOrTrap(s.ctx(), guest::ByteTableEntry(kStepBytes, st));
    switch (step) {
      case kStart:
        return Start(s);
      case kAsk:
        return Ask(s);
      case kAwaitUnit:
        if (AwaitUnit(s, 3)) continue;
        return;
      case kCheck:
        return Check(s);
      case kPause:
        if (Paused(s, 5)) continue;
        return;
      case kFreeSpace:
        return FreeSpace(s);
      case kFind:
        return Find(s);
      case kOpen:
        return Open(s);
      case kToLoad:
        s.Show(15);
        if (!UnitGone(s)) s.SetState(state::kLoad);
        return;
      case kClosing:
        // Clearing 0x7 removes the running bit, which lets another flow start; Close then sets
        // finished. The task itself goes one frame later, in the freed state.
        Close(s, 0x7);
        return s.SetState(state::kFreed);
      case kFreed:
        guest::Call(s.ctx(), sub_0007C010, {s.record()});
        return;
      default:
        return Range(s);
    }
  }
}

}  // namespace

GUEST_FUNCTION(000BE0F0) {
  ctx.eax = StartFlowTask(ctx, kLoadTaskHandler, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

GUEST_FUNCTION(000BDBD0) {
  const uint32_t data = guest::Arg(ctx, 0);
  // With a nonzero second argument the handler does no step and just returns 0.
  if (guest::Arg(ctx, 1) == 0) {
    // The message word lives inside the task's own record, so it lasts from frame to frame along
    // with the state and timer.
    Steps s(ctx, data, data + record::kMessage);
    Frame(s);
  }
  ctx.eax = 0;
  guest::Return(ctx);
}
