// The ring menu's step, run by the user-interface script family once each
// time the script executes its sub-op (normally once a frame): the cancel
// test, the placement of ports that just joined, then one block of the
// screen's state machine. (state, view, word) on the guest stack; the word
// is passed through and never read. eax = -1 cancelled, 0 finished, 1 go on.
//
// Second entry point 0x68916, the head of block 0x68904's broadcast loop:
// the guest stack as the routine found it on entry (return address, then
// the three arguments), ebx = the side the loop is at (0 or 1), ebp = view,
// esi = state, edi = word; it sends that side's messages and the rest, then
// finishes the block.
#include "game/match_setup/setup_block.h"
#include "game/ring_menu/menu_messages.h"
#include "game/ring_menu/ring_menu_records.h"
#include "game/traversal/tree_visit.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/image_table.h"

GUEST_DECLARE(0005E670);
GUEST_DECLARE(0005E6D0);
GUEST_DECLARE(0005E9E0);
GUEST_DECLARE(00067EB0);
GUEST_DECLARE(00067F70);
GUEST_DECLARE(00068600);
GUEST_DECLARE(000678A0);
GUEST_DECLARE(00067BC0);
GUEST_DECLARE(00067D20);

using namespace ring_menu;

namespace {

constexpr uint32_t kBlocks[] = {0x6881F, 0x688A4, 0x688AF, 0x688D5,
                                0x68904, 0x689F2, 0x68A23, 0x68A51};
constexpr guest::JumpTable kStepCases{"ring menu step", 0x68A5C, kBlocks};
constexpr uint32_t kStepIndex = 0x68A7C;  // one byte per state 0..240
constexpr uint32_t kLastState = 240;
constexpr int32_t kFinished = 240, kOptionState = 3, kFinishState = 5, kSettledState = 2;
constexpr int32_t kOptionDelay = 30;
constexpr uint32_t kNoneChoosing = 0x01;  // in the set-up flags byte

struct Step {
  uint32_t state_record, view_record, word;
  int32_t Word(uint32_t offset) const { return Int(state_record + offset); }
  void SetState(int32_t v) const { SetInt(state_record + state::kStep, v); }
  uint32_t Flags() const { return guest::Read32(view_record + view::kLayout); }
};

// Counts a view countdown down; true while it was still running.
bool CountingDown(const Step& s) {
  const uint32_t at = s.view_record + view::kCounters + 8;  // +356
  const int32_t left = Int(at);
  if (left == 0) return false;
  SetInt(at, left - 1);
  return true;
}

uint32_t Finish(X86Context& ctx, const Step& s) {
  if (guest::Call(ctx, sub_0005E6D0, {s.state_record, s.view_record, s.word}) == 0) {
    s.SetState(kFinished);
  } else {
    guest::Call(ctx, sub_000678A0, {s.state_record}, {.esi = s.state_record, .edi = s.view_record});
    s.SetState(kFinishState);
  }
  return 1;
}

// Block 0x68904 from side `first` on.
uint32_t Broadcasts(X86Context& ctx, const Step& s, uint32_t first) {
  for (uint32_t side = first; side < 2; ++side) {
    ctx.ebx = side;
    const int32_t port = Int(s.view_record + view::kSidePort + 4 * side);
    TellObjects(ctx, port, 12, message::kFlags, 0x10000000);
    TellObjects(ctx, port, 11, message::kFlags, 0x20000000);
    TellObjects(ctx, port, 24, message::kParameter, 38);
  }
  return Finish(ctx, s);
}

uint32_t CursorSteps(X86Context& ctx, const Step& s) {
  SetInt(s.state_record + state::kStillChoosing, 0);
  uint32_t stepped = 0;
  const int32_t ports = match_setup::PortCount();
  for (int32_t p = 0; p < ports; ++p) {
    const uint32_t r = guest::Call(ctx, sub_00067F70, {s.view_record, s.word},
                                   {.eax = s.state_record, .edi = static_cast<uint32_t>(p)});
    if (static_cast<int32_t>(r) > 0) ++stepped;
  }
  if (stepped != 0) guest::Call(ctx, sub_0005E9E0, {}, {.esi = s.state_record});
  if (s.Word(state::kStillChoosing) == 0) {
    guest::Write8(match_setup::kFlags, guest::Read8(match_setup::kFlags) | kNoneChoosing);
    s.SetState(s.Word(state::kStep) + 1);
  }
  if ((guest::Read8(s.view_record + view::kLayout) &
       (layout::kRandomCursor0 | layout::kRandomCursor1)) != 0)
    guest::Call(ctx, sub_00067BC0, {s.view_record, s.word}, {.ebx = s.state_record});
  if ((s.Flags() & (layout::kFlashing0 | layout::kFlashing1)) != 0)
    guest::Call(ctx, sub_00067D20, {s.state_record, s.view_record, s.word});
  return 1;
}

// One step; false when an unknown block took over the routine.
bool Run(X86Context& ctx, const Step& s, uint32_t& result) {
  if (guest::Call(ctx, sub_0005E670, {s.view_record}, {.esi = s.state_record}) != 0) {
    result = 0xFFFFFFFF;
    return true;
  }
  guest::Call(ctx, sub_00067EB0, {s.view_record, s.word}, {.ebx = s.state_record});
  result = 1;
  const uint32_t st = static_cast<uint32_t>(s.Word(state::kStep));
  if (st > kLastState) return true;
  const uint32_t index = guest::ByteTableEntry(kStepIndex, st);
  switch (kStepCases.Case(index)) {
    case 0:
      result = CursorSteps(ctx, s);
      return true;
    case 1:
      return true;
    case 2:
      if (Int(s.view_record + view::kCounters) == 0 &&
          Int(s.view_record + view::kCounters + 4) == 0)
        s.SetState(kSettledState);
      return true;
    case 3:
      if ((s.Flags() & (layout::kLocked0 | layout::kLocked1)) != 0) return true;
      if ((s.Flags() & layout::kForward) != 0) {
        SetInt(s.view_record + view::kCounters + 8, kOptionDelay);
        s.SetState(kOptionState);
        return true;
      }
      result = Finish(ctx, s);
      return true;
    case 4:
      if (CountingDown(s)) return true;
      result = Broadcasts(ctx, s, 0);
      return true;
    case 5:
      if (CountingDown(s)) return true;
      if (static_cast<int32_t>(guest::Call(ctx, sub_00068600, {s.state_record},
                                           {.eax = s.word, .ecx = s.view_record})) > 0)
        s.SetState(s.Word(state::kStep) + 1);
      return true;
    case 6:
      if (!CountingDown(s)) s.SetState(kFinished);
      return true;
    case 7:
      result = 0;
      return true;
    default:
      kStepCases.Jump(ctx, index);
      return false;
  }
}

}  // namespace

GUEST_FUNCTION(000687D0) {
  const Step s{guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2)};
  uint32_t result = 1;
  {
    game::traversal::KeepCalleeSaved keep(ctx);
    if (!Run(ctx, s, result)) return;
  }
  ctx.eax = result;
  guest::Return(ctx);
}

GUEST_FUNCTION(00068916) {
  const Step s{ctx.esi, ctx.ebp, ctx.edi};
  const uint32_t result = Broadcasts(ctx, s, ctx.ebx);
  ctx.eax = result;
  guest::Return(ctx);
}
