// The steps of the save flow and the save task: open unit 0, make sure it is
// the unit last used (or ask), ask before writing over the save (unless a
// quick save was confirmed once), create the save when there is none, write
// it and report. Both forms run the same steps; they differ in where a step
// is looked up, in the panel, and in how the record goes away.
#include "game/heap/game_heap.h"
#include "game/save_dialogs/flows.h"
#include "game/save_dialogs/save_block.h"
#include "game/save_dialogs/save_dialogs.h"
#include "game/save_dialogs/save_flow.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

namespace game::save_dialogs {

namespace {

// Drives a save from start to release, one frame per SaveFrame call. StepOf turns the record's
// state word into a step, and that step's handler draws its screen, does its work and sets the
// state for a later pass. States without a handler of their own go to Range, which runs a step
// group and turns its result into the next state. The handlers share the record, the message word
// and the global dialog flags. Start has to come first, since it claims kFlowRunning and resets
// the unit table; kClosing leads into kFreed, which releases the record.
constexpr uint32_t kFlowStepBytes = 0xBE7BC;
constexpr uint32_t kFlowBodies[] = {0xBE1A7, 0xBE1F8, 0xBE240, 0xBE281, 0xBE291, 0xBE2EB, 0xBE365,
                                    0xBE3FE, 0xBE4DF, 0xBE58D, 0xBE5BD, 0xBE615, 0xBE62A};
constexpr guest::JumpTable kFlowSteps{"save flow steps", 0xBE788, kFlowBodies};
constexpr uint32_t kOverwriteState = 7, kOtherUnitState = 9, kToSaveState = 0x11;
constexpr int16_t kDeclinedFrames = 240;

// The task selects its step by state: the states name the same steps as
// the flow's table does.
SaveStep TaskStep(uint32_t st) {
  // States 0 to 7 equal their enumerators, so the order of SaveStep matters here. Beyond that they
  // part: state 9 is kOtherUnit, enumerator 8, and state 0x11 is kToSave, enumerator 9.
  if (st <= 7) return static_cast<SaveStep>(st);
  switch (st) {
    case kOtherUnitState:
      return SaveStep::kOtherUnit;
    case kToSaveState:
      return SaveStep::kToSave;
    case state::kClosing:
      return SaveStep::kClosing;
    case state::kFreed:
      return SaveStep::kFreed;
    default:
      return SaveStep::kRange;
  }
}

// The flow looks its step up twice: the byte table gives an entry, the jump table a position in
// kFlowBodies, which must therefore keep the order of SaveStep. A negative state becomes a large
// unsigned one and ends up in kRange.
SaveStep StepOf(Steps& s, SaveForm form) {
  const uint32_t st = static_cast<uint32_t>(s.State());
  if (form == SaveForm::kTask) return TaskStep(st);
  if (st >= state::kRangeSteps) return SaveStep::kRange;
  const uint32_t entry = guest::ByteTableEntry(kFlowStepBytes, st);
  return static_cast<SaveStep>(kFlowSteps.CaseOrTrap(s.ctx(), entry));
}

uint32_t Quick(Steps& s) {
  return guest::Read32(s.record() + record::kMode);
}

void Start(Steps& s, SaveForm form) {
  X86Context& ctx = s.ctx();
  const uint32_t quick = Quick(s);
  uint32_t flags = guest::Read32(kDialogFlags);
  if (form == SaveForm::kTask) {
    // The flow made these checks before it had a record; the task makes them here. The work block
    // comes last, so a refusal for the other reasons allocates nothing. The refused task skips
    // kClosing because it has not claimed kFlowRunning.
    if ((flags & kFlowRunning) != 0 || (quick != 0 && guest::Read32(kSaveDirty) == 0) ||
        NewWorkBlock(ctx) == 0) {
      return s.SetState(state::kFreed);
    }
    // Adding works like setting the bit, as kFlowRunning was just found clear. The task's mask
    // also clears bit 0, the panel bit, and sets it anew; the flow's 0x16 leaves that bit as it
    // was.
    flags = (flags & ~0x17u) + kFlowRunning + kTranslucentPanel;
    s.SetRetries(0);
  } else {
    guest::Fill(guest::Read32(kWorkBlock), 0xFF, kWorkBlockBytes);
    flags = (flags & ~0x16u) + kFlowRunning;
  }
  s.UnitCall(unit::kReset, {1});
  if (quick != 0) flags |= kQuickNotices;
  guest::Write32(kDialogFlags, flags);
  s.SetTimer(30);
  s.SetState(1);
}

void Check(Steps& s) {
  s.Show(15);
  const uint32_t answer = guest::Call(s.ctx(), sub_000BA510, {0});
  s.SetMessage(answer);
  if (answer != 0) return ToErrors(s, state::kErrors + 1, 0);
  s.SetTimer(Quick(s) != 0 ? 1 : 10);
  s.SetState(3);
}

void FreeSpace(Steps& s) {
  s.Show(15);
  if (UnitGone(s)) return;
  const uint32_t answer = guest::Call(s.ctx(), sub_000BA700, {0});
  s.SetMessage(answer);
  if (answer != 0) return ToErrors(s, state::kErrors + 1, 0);
  s.SetState(5);
}

void Find(Steps& s) {
  s.Show(15);
  if (UnitGone(s)) return;
  const uint32_t answer = guest::Call(s.ctx(), sub_000BA740, {0, kSaveName, 1});
  s.SetMessage(answer);
  switch (answer) {
    case 0:
    case message::kCreateFailed:
      return s.SetState(6);
    case message::kBadSave:
      // The save is to be overwritten anyway, so this answer does not stop the flow; the status is
      // cleared so that it is not carried into the next step.
      s.UnitCall(unit::kSetStatus, {0, 0});
      return s.SetState(6);
    case message::kNoRoom:
      return s.SetState(state::kNewSave);
    default:
      return ToErrors(s, state::kErrors + 1, 0);
  }
}

void Open(Steps& s) {
  s.Show(15);
  if (UnitGone(s)) return;
  s.UnitCall(unit::kClose, {0});
  // A nonzero status is let through when the unit's error flag is set; Overwrite tests the same
  // flag and makes the save again.
  if (s.Status() != 0 && s.UnitCall(unit::kErrorFlag, {0}) == 0) {
    s.SetMessage(message::kCloseFailed);
    return ToErrors(s, state::kTimedError, 60);
  }
  const uint32_t unit_record = s.UnitCall(unit::kRecord, {0});
  guest::Write32(s.record() + record::kNoSave, guest::Read32(unit_record + 0x38) == 0xFFFFFFFF);
  const bool same_unit = guest::Read32(kUnitStamp) == guest::Read32(unit_record + 0x24);
  s.SetState(same_unit ? kOverwriteState : kOtherUnitState);
  // The next question keeps its answer in the timer, so this preselects no.
  s.SetTimer(0);
}

// The mark goes into the global flags, not the record, so it outlasts this run and lets later
// quick saves skip the question.
void MarkConfirmed(Steps& s) {
  if (Quick(s) != 0)
    guest::Write32(kDialogFlags, guest::Read32(kDialogFlags) | kOverwriteConfirmed);
}

void Overwrite(Steps& s) {
  X86Context& ctx = s.ctx();
  if (Quick(s) != 0 && (guest::Read32(kDialogFlags) & kOverwriteConfirmed) != 0)
    return s.SetState(kToSaveState);
  s.Show(34);
  if (UnitGone(s)) return;
  if (!Asked(s)) return;
  if (s.Timer() == 0) return s.SetState(state::kClosing);
  MarkConfirmed(s);
  if (s.UnitCall(unit::kErrorFlag, {0}) != 0) {
    // The unit failed its last step: the save is made again before it is
    // written, and a create that fails is reported like any other.
    guest::Call(ctx, sub_000BA8B0, {0});
    const uint32_t answer = guest::Call(ctx, sub_000BA7A0, {0, kSaveName, 1});
    if (answer != 0) {
      s.UnitCall(unit::kWaitPending, {0});
      s.SetMessage(ShownAnswer(answer));
      return ToErrors(s, state::kErrors + 1, 0);
    }
  }
  s.SetState(kToSaveState);
}

void OtherUnit(Steps& s) {
  s.Show(35);
  if (UnitGone(s)) return;
  s.Show(34, 0);
  if (!Asked(s)) return;
  if (s.Timer() == 0) {
    s.SetMessage(message::kDeclined);
    return ToErrors(s, state::kTimedError, kDeclinedFrames);
  }
  MarkConfirmed(s);
  s.SetState(kToSaveState);
}

void ToSave(Steps& s) {
  s.Show(15);
  if (UnitGone(s)) return;
  s.SetState(state::kSave);
}

void Range(Steps& s) {
  X86Context& ctx = s.ctx();
  const uint32_t st = static_cast<uint32_t>(s.State());
  const uint32_t work = guest::Read32(kWorkBlock);
  const uint32_t rec = s.record(), msg = s.message_word();
  if (state::In(st, state::kNewSave)) {
    const int32_t r = static_cast<int32_t>(
        guest::Call(ctx, sub_000BC460, {rec, st - state::kNewSave, msg, work}));
    // Restarts at state 1, not 0: a task passing through Start again would find its own
    // kFlowRunning set and free itself.
    if (r == -1) {
      s.SetState(1);
    } else if (r < 0) {
      MarkConfirmed(s);
      s.SetState(state::kClosing);
    } else if (r == static_cast<int32_t>(result::kShow)) {
      ToErrors(s, state::kTimedError, kDeclinedFrames);
    } else if (r > 0) {
      s.SetState(state::kErrors);
    }
  } else if (state::In(st, state::kSave)) {
    // Worked out anew each frame, so the mode and kNoSave must not change within this range, or
    // the other group would take over halfway.
    const bool plain = guest::Read32(rec + record::kNoSave) == 0 && Quick(s) != 0;
    const uint32_t r =
        guest::Call(ctx, plain ? sub_000BBC00 : sub_000BBF40, {rec, st - state::kSave, msg, work});
    // A result of 1 enters the error range at its first step, 2 at its second.
    if (r != 0) s.SetState(state::kErrors - 1 + r);
  } else if (state::In(st, state::kUnitOperation)) {
    UnitOperationRange(s, st);
  } else if (state::In(st, state::kErrors)) {
    const int32_t r = static_cast<int32_t>(SaveErrorSteps(s, st - state::kErrors));
    if (r == -1)
      s.SetState(1);
    else if (r != 0)
      s.SetState(state::kUnitOperation);
  }
}

}  // namespace

// A continue runs the next step within the same frame and relies on the state having changed;
// otherwise the loop would repeat the same step. After false the record is released, so the caller
// must not use s again.
bool SaveFrame(Steps& s, SaveForm form) {
  X86Context& ctx = s.ctx();
  for (;;) {
    switch (StepOf(s, form)) {
      case SaveStep::kStart:
        Start(s, form);
        return true;
      case SaveStep::kAwaitUnit:
        if (AwaitUnit(s, 2)) continue;
        return true;
      case SaveStep::kCheck:
        Check(s);
        return true;
      case SaveStep::kPause:
        if (Paused(s, 4)) continue;
        return true;
      case SaveStep::kFreeSpace:
        FreeSpace(s);
        return true;
      case SaveStep::kFind:
        Find(s);
        return true;
      case SaveStep::kOpen:
        Open(s);
        return true;
      case SaveStep::kOverwrite:
        Overwrite(s);
        return true;
      case SaveStep::kOtherUnit:
        OtherUnit(s);
        return true;
      case SaveStep::kToSave:
        ToSave(s);
        return true;
      case SaveStep::kClosing:
        // The masks differ in bit 0, the panel bit, which only the task's Start sets.
        Close(s, form == SaveForm::kTask ? 0x7u : 0x6u);
        s.SetState(state::kFreed);
        continue;
      case SaveStep::kFreed:
        if (form == SaveForm::kTask)
          guest::Call(ctx, sub_0007C010, {s.record()});
        else
          guest::Call(ctx, sub_00079FA0, {heap::kGameHeap, s.record()});
        return false;
      case SaveStep::kRange:
        Range(s);
        return true;
    }
  }
}

}  // namespace game::save_dialogs
