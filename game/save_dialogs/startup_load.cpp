// The start-up load: once per run of the game, open storage unit 0 and load
// the game's save into the SaveImage, offering to create a save when there
// is none. The flow runs its own frames until it has closed.
#include "game/heap/game_heap.h"
#include "game/render_device/locals.h"
#include "game/save_dialogs/flows.h"
#include "game/save_dialogs/save_dialogs.h"
#include "game/save_dialogs/steps.h"
#include "game/system/frame.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::save_dialogs;

namespace {

constexpr uint32_t kBodies[] = {0xBD65F, 0xBD6BE, 0xBD706, 0xBD740, 0xBD750, 0xBD7AC,
                                0xBD82E, 0xBD8BC, 0xBD8ED, 0xBD909, 0xBD948};
constexpr guest::JumpTable kTable{"start-up load states", 0xBDAA4, kBodies};
// A state picks its byte here and the byte picks the body in kTable, so several states can share
// one body.
constexpr uint32_t kStateBytes = 0xBDAD0;
// The table covers states 0 to 0xF1, which takes in kClosingState (0xF0) and kFreeState (0xF1).
constexpr uint32_t kTableStates = 0xF2;
constexpr uint32_t kSaveDescriptor = 0x9916B8;

// States of the flow and the first state of each step group's range.
constexpr uint32_t kUnitCheck = 1, kOpenPause = 3, kFreeSpace = 4, kFind = 5, kClose = 6,
                   kLoadWhenPresent = 7;
// Each start is step 0 of its group, so state 0x63 is step 2 of the load group. kRangesEnd is
// exclusive: kTimedScreen, 0xC1 + 15 = 0xD0, is the last error screen.
constexpr uint32_t kNewSave = 0x51, kLoad = 0x61, kSave = 0x71, kUnitOperation = 0x81,
                   kErrors = 0xC1, kRangesEnd = 0xD1;
constexpr uint32_t kUnitMissingScreen = kErrors, kFailureScreen = kErrors + 1,
                   kNewSaveScreen = kErrors + 8, kBadSaveScreen = kErrors + 13,
                   kTimedScreen = kErrors + 15;

// Drives the flow from the state word in the guest record, which the step groups also move, so
// nothing here may cache the state across a group call. With a good save the flow passes states 1
// to 7 and enters the load group at 0x61.
class StartupFlow : public Steps {
 public:
  StartupFlow(X86Context& ctx, uint32_t rec, uint32_t message)
      : Steps(ctx, rec, message), record_(rec), message_word_(message) {}

  // One frame's step; false once the record is freed.
  bool Frame() {
    // A body that ends in `continue` runs the next state within the same frame; one that returns
    // true gives the frame back.
    for (;;) {
      const uint32_t state = static_cast<uint32_t>(State());
      if (state >= kTableStates) {
        Ranges(state);
        return true;
      }
      switch (kTable.CaseOrTrap(ctx(), guest::ByteTableEntry(kStateBytes, state))) {
        case 0:
          Start();
          return true;
        case 1:
          if (!WaitForUnit()) return true;
          continue;
        case 2:
          Check();
          return true;
        case 3:
          // Check sets the timer to 10: nine frames show message 15, and the tenth goes straight
          // on to the free-space state.
          SetTimer(Timer() - 1);
          if (Timer() > 0) {
            Show(15);
            return true;
          }
          SetState(kFreeSpace);
          continue;
        case 4:
          FreeSpace();
          return true;
        case 5:
          Find();
          return true;
        case 6:
          Close();
          return true;
        case 7:
          Show(15);
          if (UnitMissing())
            ToScreen(kUnitMissingScreen, 0);
          else
            SetState(kLoad);
          return true;
        case 8:
          SettlePending(*this);
          [[fallthrough]];
        case 9:
          // This is the last write to the record. Once it is freed below, the false result has to
          // end the loop before State() reads it again.
          SetState(kFreeState);
          Release(kWorkBlock);
          guest::Call(ctx(), sub_00079FA0, {game::heap::kGameHeap, record_});
          ClearLoaderSaving();
          return false;
        case 10:
          Ranges(state);
          return true;
      }
    }
  }

 private:
  void ToScreen(uint32_t state, int16_t timer) {
    SetTimer(timer);
    SetState(state);
  }
  void Report(uint32_t id, uint32_t state, int16_t timer) {
    SetMessage(id);
    ToScreen(state, timer);
  }

  // Restarts go to kUnitCheck and not here, so this setup is not repeated by them. The 30 is the
  // wait WaitForUnit counts down; a failed allocation replaces it with the 60 of the timed screen.
  void Start() {
    UnitCall(unit::kReset, {1});
    guest::Write32(kDialogFlags, 0);
    guest::Write32(kUnitStamp, 0);
    SetTimer(30);
    if (NewWorkBlock(ctx()) != 0)
      SetState(kUnitCheck);
    else
      Report(message::kReadFailed, kTimedScreen, 60);
  }

  // Gives the unit the first frames to show itself; true when the flow goes
  // on in this frame.
  bool WaitForUnit() {
    // From 30, up to 29 frames show the notice, and a refresh answer of 1 ends the wait early. A
    // restart that arrives with the timer at 1 or below tests for the unit at once.
    SetTimer(Timer() - 1);
    if (Timer() > 0) {
      Show(15);
      if (UnitCall(unit::kRefresh, {0}) != 1) return false;
      SetTimer(-1);
    }
    if (UnitCall(unit::kAbsent, {0}) != 0) {
      ToScreen(kUnitMissingScreen, 0);
      return false;
    }
    SetState(kUnitCheck + 1);
    return true;
  }

  // The answer is stored even on failure, because the failure screen chooses its text from the
  // message word.
  void Check() {
    Show(15);
    const uint32_t answer = guest::Call(ctx(), sub_000BA510, {0});
    SetMessage(answer);
    if (answer == 0)
      ToScreen(kOpenPause, 10);
    else
      ToScreen(kFailureScreen, 0);
  }

  // The common opening of the unit's steps; false when the unit went away.
  bool UnitThere() {
    Show(15);
    if (!UnitMissing()) return true;
    ToScreen(kUnitMissingScreen, 0);
    return false;
  }

  void FreeSpace() {
    if (!UnitThere()) return;
    const uint32_t answer = guest::Call(ctx(), sub_000BA700, {0});
    SetMessage(answer);
    if (answer == 0)
      SetState(kFind);
    else
      ToScreen(kFailureScreen, 0);
  }

  // kNoRoom is not treated as an error: it leads to the group that offers a new save. The two
  // answers that go to the bad-save screen carry a timer of 120.
  void Find() {
    if (!UnitThere()) return;
    const uint32_t answer = guest::Call(ctx(), sub_000BA740, {0, kSaveDescriptor, 1});
    SetMessage(answer);
    if (answer == 0)
      SetState(kClose);
    else if (answer == message::kCreateFailed || answer == message::kBadSave)
      ToScreen(kBadSaveScreen, 120);
    else if (answer == message::kNoRoom)
      SetState(kNewSave);
    else
      ToScreen(kFailureScreen, 0);
  }

  // A status of 0 is not enough: all ones at offset 0x38 of the unit's record also counts as a bad
  // save. The stamp is taken only after both tests pass.
  void Close() {
    if (!UnitThere()) return;
    UnitCall(unit::kClose, {0});
    const uint32_t unit_record = UnitCall(unit::kRecord, {0});
    if (Status() != 0)
      Report(message::kReadFailed, kTimedScreen, 60);
    else if (guest::Read32(unit_record + 0x38) == 0xFFFFFFFF)
      Report(message::kBadSave, kBadSaveScreen, 120);
    else {
      Stamp();
      SetState(kLoadWhenPresent);
    }
  }

  // Runs the group that owns the state and turns its result into the next state. A result of 0
  // changes nothing here, since a group moves within its own range by writing the record itself.
  void Ranges(uint32_t state) {
    X86Context& c = ctx();
    const uint32_t work = guest::Read32(kWorkBlock);
    if (state >= kNewSave && state < kLoad) {
      const int32_t r = Group(sub_000BC460, state - kNewSave, work);
      // -1 starts again from the unit check and other negative results close the flow, while a
      // positive one opens an error screen.
      if (r == -1)
        SetState(kUnitCheck);
      else if (r < 0)
        SetState(kClosingState);
      else if (r == static_cast<int32_t>(result::kShow))
        SetState(kNewSaveScreen);
      else if (r > 0)
        SetState(kUnitMissingScreen);
    } else if (state >= kLoad && state < kUnitOperation) {
      const X86Function group = state < kSave ? sub_000BB880 : sub_000BBC00;
      const int32_t r = Group(group, state - (state < kSave ? kLoad : kSave), work);
      // Positive results number the error screens directly: 1 gives 0xC1 (unit missing), 14 gives
      // 0xCE (bad save) and 16 gives 0xD0 (timed).
      if (r != 0) SetState(kErrors - 1 + r);
    } else if (state >= kUnitOperation && state < kUnitOperation + 16) {
      const int32_t r = static_cast<int32_t>(
          guest::Call(c, sub_000BB6A0, {record_, state - kUnitOperation, message_word_}));
      // An unformatted unit comes back as 2 with the result notice's 120 still in the timer, hence
      // the reset for the failure screen. A missing unit comes back as 1 with the timer already
      // cleared.
      if (r < 0)
        SetState(kUnitCheck);
      else if (r == 1)
        SetState(kUnitMissingScreen);
      else if (r > 0)
        ToScreen(kFailureScreen, 0);
    } else if (state >= kErrors && state < kRangesEnd) {
      const int32_t r = static_cast<int32_t>(
          guest::Call(c, sub_000BCB00, {record_, state - kErrors, message_word_}));
      // A yes on a repair question comes back as -2, which here starts the unit operation; from
      // the new-save group the same value closes the flow.
      if (r == -1)
        SetState(kUnitCheck);
      else if (r != 0)
        SetState(kUnitOperation);
    }
  }

  int32_t Group(X86Function group, uint32_t step, uint32_t work) {
    return static_cast<int32_t>(guest::Call(ctx(), group, {record_, step, message_word_, work}));
  }

  // The same addresses the base class keeps private, held for the guest calls made here.
  uint32_t record_, message_word_;
};

// Runs the flow's frames on the record until they free it.
void RunFlow(X86Context& ctx, uint32_t rec) {
  // The message word needs a guest address because the step groups receive a pointer to it, and it
  // has to outlive every frame: one step stores an id that a later screen reads.
  game::render_device::Locals message(ctx, 4);
  guest::Write32(message.at(), 0);
  StartupFlow flow(ctx, rec, message.at());
  RunFrames(ctx, [&] { return flow.Frame(); });
}

}  // namespace

// Answers 1 once the flow has run and 0 when it could not start. kModalBusy is not cleared here
// after the flow, so while it stays set a further call answers 0 at once.
GUEST_FUNCTION(000BD5E0) {
  const uint32_t keep_layer = guest::Arg(ctx, 0);
  if (guest::Read32(kModalBusy) != 0) {
    ctx.eax = 0;
    return guest::Return(ctx);
  }
  guest::Write32(kModalBusy, 1);
  const uint32_t rec = guest::Call(ctx, sub_00079FF0, {game::heap::kGameHeap, kRecordBytes});
  if (rec == 0) {
    // Nothing has started: the next call may try again.
    guest::Write32(kModalBusy, 0);
    ctx.eax = 0;
    return guest::Return(ctx);
  }
  // A zeroed record puts the flow at state 0 with no time left over.
  guest::Fill(rec, 0, kRecordBytes);
  if (keep_layer == 0) {
    guest::Call(ctx, sub_00079440);
    guest::Call(ctx, sub_000791B0);
  }
  RunFlow(ctx, rec);
  if (keep_layer == 0) guest::Call(ctx, sub_00079480);
  ctx.eax = 1;
  guest::Return(ctx);
}

// The head of the flow's frame loop, entered with the record in esi. The
// caller's layer is left as it is.
GUEST_FUNCTION(000BD62D) {
  // The flow frees the record, so the address in esi is no longer valid afterwards.
  RunFlow(ctx, ctx.esi);
  ctx.eax = 1;
  guest::Return(ctx);
}
