// The standard pause menu (pause mode 2): resume, a screen run by a script
// program, and quit after a confirmation, which fades out and leaves the
// frame loop 11 frames later.
//
// StandardPauseRecord (44 bytes): +0 menu record, +28 state, +32 frame
// counter, +36 result, +40 port lock.
#include "game/pause_menus/pause_menus.h"
#include "runtime/cpu/guest_call.h"

using namespace pause_menus;

namespace {

constexpr uint32_t kCounter = 32, kResult = 36, kLock = 40;
constexpr PauseMode kMode{kLock, true, 10};
// Guest address of the display procedure at the end of this file; the two have to match.
constexpr uint32_t kProcedure = 0x54990;

constexpr uint32_t kStateBodies[] = {0x557CF, 0x557F8, 0x55805, 0x55A69, 0x55A8F, 0x55A96};
constexpr StateTables kStates{0x55AE0, {"standard pause states", 0x55AC8, kStateBodies}};
// In the order of kStateBodies, which is not that of the settings menu: here the idle block comes
// before the main one.
enum { kInit, kIdle, kMain, kCounting, kEnd, kEndToo };

void Main(X86Context& ctx, uint32_t data, uint32_t pad_record) {
  if (RunningOrCountingDown(ctx, data, pad_record, kMode)) return;
  if (!PausedMenuFree(data, pad_record, kMode)) return;
  if (MenuState(data) == kSubTaskEnded) {
    // Puts the menu back in use after a sub-task. An answer of 0 on item 3 then starts the count;
    // otherwise the call goes on with a normal menu step.
    SetMenuState(data, 0);
    if (Item(data) == 3 && guest::Read32(kPageWord) == 0) {
      DisplaySequence(ctx);
      // Relies on the counting state having the next number after this one.
      guest::Write32(data + kStateOffset, guest::Read32(data + kStateOffset) + 1);
      guest::Write32(data + kCounter, 0);
      return;
    }
  }
  MenuStep(ctx, data, pad_record);
  const uint32_t pressed = guest::Read32(pad_record + pad::kPressed);
  const uint8_t item = Item(data);
  // Cancel resumes from whichever item is current, confirm just from item 1.
  if ((pressed & kCancel) || (item == 1 && (pressed & kConfirm))) return Resume(ctx, kMode);
  if (item == 1) return WordFromState();
  if ((pressed & kConfirm) == 0) return;
  // Frozen before the sub-task is started, and kept so until it reports its end through the menu
  // state. An item other than 2 or 3 gets the freeze taken back below.
  SetMenuState(data, kMenuFrozen);
  PostSound(ctx, kConfirmSound);
  if (item == 2) {
    guest::Call(ctx, sub_00055750, {data});
  } else if (item == 3) {
    guest::Call(ctx, sub_00055780, {data, pad_record});
  } else {
    SetMenuState(data, 0);
  }
  WordFromState();
}

}  // namespace

// (data, pad record) -> the pause word, or -1 once the handler has ended.
GUEST_FUNCTION(000557B0) {
  const uint32_t data = guest::Arg(ctx, 0), pad_record = guest::Arg(ctx, 1);
  uint32_t entry = 0;
  switch (HandlerBlock(data, kStates, entry, ctx)) {
    case kBeyondTables:
      return guest::Return(ctx);
    case kInit:
      BuildMenu(ctx, data, kProcedure, 3, kMode, kResult, true);
      break;
    case kIdle:
      break;
    case kMain:
      Main(ctx, data, pad_record);
      break;
    case kCounting: {
      const uint32_t frames = guest::Read32(data + kCounter) + 1;
      guest::Write32(data + kCounter, frames);
      // The count starts at 0 and is raised before the test, so the eleventh call is the one that
      // moves on to kFinishing.
      if (static_cast<int32_t>(frames) > 10) guest::Write32(data + kStateOffset, kFinishing);
      break;
    }
    case kEnd:
    case kEndToo:
      // Returns directly, because the shared ending below would overwrite the handler's result in
      // eax with the pause word.
      EndHandler(ctx, data, kResult);
      return guest::Return(ctx);
    default:
      return kStates.blocks.Jump(ctx, entry);
  }
  ctx.eax = PauseWordResult();
  guest::Return(ctx);
}

namespace {

constexpr uint32_t kHighlight = 0xFF8020FF, kPlain = 0xA0A0A0FF, kWhite = 0xFFFFFFFF;
// Indexed by message - 257, so the order is that of the items.
constexpr uint32_t kItemLabels[] = {0x143728, 0x14370C, 0x1436FC};

}  // namespace

// (data, message) -> 0 for the items, the heading, the labels and the end,
// else 1: the menu as a display list.
GUEST_FUNCTION(00054990) {
  const uint32_t data = guest::Arg(ctx, 0);
  const uint16_t message = Message(ctx);
  const bool highlighted = message == 256 + Item(data);
  const int32_t x = message == 256 ? 284 : 204;
  // Lines are 18 apart: message 257 gives 118, 258 gives 136 and 259 gives 154. The sum is done in
  // signed int, so messages below 256 give a negative y without wrapping.
  const int32_t y = message == 256 ? 96 : 18 * (message - 256) + 100;
  // Cell size, colour and position are set for whatever message arrives, even one that draws
  // nothing afterwards.
  guest::Call(ctx, sub_000B3CA0, {18, 18});
  guest::Call(ctx, sub_000B3DE0, {highlighted ? kHighlight : kPlain});
  guest::Call(ctx, sub_000B3FA0, {static_cast<uint32_t>(x), static_cast<uint32_t>(y)});
  ctx.eax = 1;
  if (message == 256) {
    DrawBox(ctx, 0x143738, 87, 94);
    guest::Call(ctx, sub_000B4230, {2});
    guest::Call(ctx, sub_000B3DE0, {kWhite});
    guest::Call(ctx, sub_000B3A50, {0x143730});
    guest::Call(ctx, sub_000B41D0, {static_cast<uint32_t>(-3)});
    ctx.eax = 0;
  } else if (message >= 257 && message <= 259) {
    guest::Call(ctx, sub_000B4230, {2});
    guest::Call(ctx, sub_000B3A50, {kItemLabels[message - 257]});
    guest::Call(ctx, sub_000B41D0, {static_cast<uint32_t>(-3)});
    ctx.eax = 0;
  } else if ((message >= 1 && message <= 3) || message == 511) {
    // These messages draw no text but are still reported as handled.
    ctx.eax = 0;
  }
  guest::Return(ctx);
}
