// The two sub-tasks of the display-list pause menus: the script screen and
// the two-choice quit confirmation. While one lives the menu is frozen; at
// its end it hands its result over in the page word and marks the menu 249.
//
// ScreenCallTask (16 bytes): +0 state, +4 value restored into the page word,
// +8 frame countdown, +12 parent menu record.
// ConfirmTask (20 bytes): +0 state, +4 result (0 first choice, 1 second, 2
// cancelled), +8 parent menu record, +12 pad record, i16 +16 choice, i16 +18
// blink counter.
#include <atomic>

#include "game/files/loader_flags.h"
#include "game/frontend/screens.h"
#include "game/pause_menus/pause_menus.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"

using namespace pause_menus;

namespace {

// Runs two small tasks beside a frozen pause menu, each a state machine stepped by message 0. A
// starter creates the task and stores the parent record; the first step then freezes the parent
// with 248 and moves to state 1. Both finish through End, which publishes the result in the page
// word and sets the parent to 249, so the parent record must outlive the task. The page word is
// shared: the script screen also waits on it for its signal to close.
constexpr uint32_t kSubTaskPriority = 10;
constexpr uint32_t kQuitFlags = game::files::kLoaderFlags, kQuitFlag = game::files::kLeftOrSkipped,
                   kQuitWord = 0x9A5438;
constexpr uint32_t kHighlight = 0xFF8020FF, kPlain = 0xA0A0A0FF, kWhite = 0xFFFFFFFF;

std::atomic<uint32_t> s_no_sub_task_logged{0};

// A task for a sub-task, or 0 with the parent's menu running again.
uint32_t Create(X86Context& ctx, uint32_t handler, uint32_t size, uint32_t parent) {
  const uint32_t data = guest::Call(ctx, sub_0007BD30, {kSubTaskPriority, handler, size});
  if (data == 0) {
    if (logx::FirstFew(s_no_sub_task_logged, 1))
      logx::Write(logx::kError, "pause menu: no task for a sub-task");
    // With no task there is nobody to call End, so the parent is set back to 0 here. The starters
    // test for 0 and then skip their field writes.
    if (parent) SetMenuState(parent, 0);
  }
  return data;
}

void End(X86Context& ctx, uint32_t data, uint32_t parent_offset, uint32_t result_offset) {
  guest::Write32(data, kEnded);
  if (const uint32_t parent = guest::Read32(data + parent_offset))
    SetMenuState(parent, kSubTaskEnded);
  // Parent and result are both read out of the task's block before the block is handed to
  // sub_0007C010, which therefore has to stay the last call.
  guest::Write32(kPageWord, guest::Read32(data + result_offset));
  guest::Call(ctx, sub_0007C010, {data});
}

}  // namespace

// (parent menu record) -> 0: starts the script screen sub-task.
GUEST_FUNCTION(00055750) {
  const uint32_t parent = guest::Arg(ctx, 0);
  if (const uint32_t data = Create(ctx, 0x54460, 16, parent)) {
    guest::Write32(data, 0);
    guest::Write32(data + 8, 0);
    guest::Write32(data + 12, parent);
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

// (parent menu record, pad record) -> 0: starts the quit confirmation.
GUEST_FUNCTION(00055780) {
  const uint32_t parent = guest::Arg(ctx, 0), pad_record = guest::Arg(ctx, 1);
  if (const uint32_t data = Create(ctx, 0x54610, 20, parent)) {
    guest::Write32(data, 0);
    guest::Write32(data + 8, parent);
    guest::Write32(data + 12, pad_record);
    // Only the blink counter is cleared here; the result and the choice are set by the task's own
    // first state.
    guest::Write16(data + 18, 0);
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

namespace {

constexpr uint32_t kScreenBodies[] = {0x54497, 0x544BD, 0x544D7, 0x544DD, 0x54500};
// The byte table follows the five 4-byte block entries directly: 0x54504 + 20 = 0x54518. States
// start at 0, so its base needs no offset.
constexpr StateTables kScreenStates{0x54518, {"script screen states", 0x54504, kScreenBodies}};
enum { kStart, kWait, kScreenEnd, kScreenEndToo, kScreenIdle };

}  // namespace

// (data, message) -> 0: the script screen sub-task.
GUEST_FUNCTION(00054460) {
  const uint32_t data = guest::Arg(ctx, 0);
  ctx.eax = 0;
  if (guest::Arg(ctx, 1) != 0) return guest::Return(ctx);
  // The delay comes before the state dispatch and holds back any state. A countdown of 20 uses up
  // twenty message-0 calls, and the twenty-first dispatches the stored state. The starter has to
  // zero this field, or the first step would be delayed.
  if (const uint32_t countdown = guest::Read32(data + 8)) {
    guest::Write32(data + 8, countdown - 1);
    return guest::Return(ctx);
  }
  const uint32_t state = guest::Read32(data);
  if (state > kLastDispatched) return guest::Return(ctx);
  uint32_t entry = 0;
  switch (kScreenStates.Select(state, entry)) {
    case kStart:
      guest::Call(ctx, sub_000846A0, {0});
      // End copies this 0 into the page word, so the 1 that the wait state looks for does not
      // remain there afterwards.
      guest::Write32(data + 4, 0);
      guest::Write32(data, 1);
      SetMenuState(guest::Read32(data + 12), kMenuFrozen);
      break;
    case kWait:
      if (guest::Read32(kPageWord) == 1) {
        guest::Write32(data + 8, 20);
        guest::Write32(data, kFinishing);
      }
      break;
    case kScreenEnd:
    case kScreenEndToo:
      End(ctx, data, 12, 4);
      break;
    case kScreenIdle:
      break;
    default:
      return kScreenStates.blocks.Jump(ctx, entry);
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

namespace {

constexpr uint32_t kConfirmBodies[] = {0x5463F, 0x54668, 0x54809, 0x54855, 0x54878};
constexpr StateTables kConfirmStates{0x54894, {"confirmation states", 0x54880, kConfirmBodies}};
enum { kConfirmStart, kConfirmMain, kClose, kConfirmEnd, kConfirmIdle };

void DrawChoice(X86Context& ctx, bool chosen, int16_t blink, uint32_t y, uint32_t label) {
  // Lit for four frames out of eight, and only for the chosen label: counts 1 to 3 are plain, 4 to
  // 7 lit, 8 to 11 plain again.
  const bool lit = chosen && (blink % 8) >= 4;
  guest::Call(ctx, sub_000B3DE0, {lit ? kHighlight : kPlain});
  guest::Call(ctx, sub_000B3FA0, {275, y});
  guest::Call(ctx, sub_000B3A50, {label});
}

void ConfirmFrame(X86Context& ctx, uint32_t data) {
  DrawBox(ctx, 0x143704, 88, 58);
  const int16_t blink = static_cast<int16_t>(Half(data + 18) + 1);
  // Stored before drawing, so the first frame shows count 1, and both labels below use the same
  // count.
  SetHalf(data + 18, blink);
  guest::Call(ctx, sub_000B4230, {2});
  guest::Call(ctx, sub_000B3DE0, {kWhite});
  guest::Call(ctx, sub_000B3CA0, {18, 18});
  guest::Call(ctx, sub_000B3FA0, {293, 96});
  guest::Call(ctx, sub_000B3A50, {0x1436FC});
  // The choice is read before the input below changes it, so a move shows up on the next frame.
  const bool second = Half(data + 16) != 0;
  DrawChoice(ctx, !second, blink, 118, 0x1436F4);
  DrawChoice(ctx, second, blink, 118, 0x1436EC);
  guest::Call(ctx, sub_000B41D0, {static_cast<uint32_t>(-3)});

  const uint32_t pad_record = guest::Read32(data + 12);
  if (guest::Read32(pad_record + pad::kRepeat) & 0xC000C) {
    PostSound(ctx, kStep);
    // Flipping the low bit turns 0 into 1 and 1 into 0, so either direction moves to the other
    // choice.
    SetHalf(data + 16, Half(data + 16) ^ 1);
  }
  const uint32_t pressed = guest::Read32(pad_record + pad::kPressed);
  if (pressed & kConfirm) {
    // Uses the choice after any move made in this same frame.
    guest::Write32(data + 4, static_cast<uint32_t>(static_cast<int32_t>(Half(data + 16))));
    guest::Write32(data, kFinishing);
  }
  // Tested after confirm, so when both are pressed in one frame the result is 2 and nothing is
  // quit.
  if (pressed & kCancel) {
    guest::Write32(data + 4, 2);
    guest::Write32(data, kFinishing);
  }
}

}  // namespace

// (data, message) -> 0: the quit confirmation.
GUEST_FUNCTION(00054610) {
  const uint32_t data = guest::Arg(ctx, 0);
  ctx.eax = 0;
  if (guest::Arg(ctx, 1) != 0) return guest::Return(ctx);
  const uint32_t state = guest::Read32(data);
  if (state > kLastDispatched) return guest::Return(ctx);
  uint32_t entry = 0;
  switch (kConfirmStates.Select(state, entry)) {
    case kConfirmStart:
      guest::Write32(data + 4, 0);
      // Starts on the second choice, so confirming without moving gives result 1 and does not
      // quit.
      SetHalf(data + 16, 1);
      guest::Write32(data, 1);
      SetMenuState(guest::Read32(data + 8), kMenuFrozen);
      break;
    case kConfirmMain:
      ConfirmFrame(ctx, data);
      break;
    case kClose:
      // Only result 0 requests the quit. The flag is merged into its byte to keep the other bits;
      // results 1 and 2 differ only in the page word.
      if (guest::Read32(data + 4) == 0) {
        guest::Write8(kQuitFlags, guest::Read8(kQuitFlags) | kQuitFlag);
        guest::Write32(kQuitWord, 1);
        PostSound(ctx, kConfirmSound);
      } else {
        PostSound(ctx, kLeave);
      }
      guest::Write32(data, state + 1);
      End(ctx, data, 8, 4);
      break;
    case kConfirmEnd:
      End(ctx, data, 8, 4);
      break;
    case kConfirmIdle:
      break;
    default:
      // An entry that matches none of the five known blocks is run in place of the rest, so the
      // return below is skipped.
      return kConfirmStates.blocks.Jump(ctx, entry);
  }
  ctx.eax = 0;
  guest::Return(ctx);
}
