// The diagnostic pause menu (pause mode 1, only while the debug level is
// set): item 1 resumes and lets single frames run while the step button
// repeats, items 2 and 3 open the option pages, items 4 to 6 run the
// heap, task, resource and class walks. Pause with the step button held
// leaves the frame loop.
//
// DiagnosticPauseRecord (40 bytes): +0 menu record, +28 state, +32 result,
// +36 port lock.
#include "game/pause_menus/pause_block.h"
#include "runtime/cpu/guest_call.h"

using namespace pause_menus;

GUEST_DECLARE(00058520);  // display options page (parent)
GUEST_DECLARE(00057D40);  // game options page (parent)

namespace {

constexpr uint32_t kResult = 32;
constexpr PauseMode kMode{36, false, 4};
constexpr uint32_t kProcedure = 0x537E0;
constexpr uint8_t kItems = 6;

constexpr uint32_t kStateBodies[] = {0x585CF, 0x585FB, 0x58608, 0x58847, 0x5884E};
constexpr StateTables kStates{0x58898, {"diagnostic pause states", 0x58884, kStateBodies}};
enum { kInit, kIdle, kMain, kEnd, kEndToo };

constexpr uint32_t kActionBodies[] = {0x587BE, 0x587C9, 0x587D4, 0x587E3, 0x587FA};
constexpr guest::JumpTable kActions{"diagnostic pause items", 0x5898C, kActionBodies};
enum { kDisplayPage, kGamePage, kHeapCheck, kTaskWalks, kClassWalks };

// The main block; returns false when an unknown item action took over.
bool Main(X86Context& ctx, uint32_t data, uint32_t pad_record) {
  if (RunningOrCountingDown(ctx, data, pad_record, kMode)) return true;
  if (!PausedMenuFree(data, pad_record, kMode)) return true;
  MenuStep(ctx, data, pad_record);
  const uint32_t pressed = guest::Read32(pad_record + pad::kPressed);
  const uint32_t held = guest::Read32(pad_record + pad::kHeld);
  const bool pause_press = (pressed & kPauseButton) != 0;
  if (pause_press && (held & kStepButton)) {
    PostSound(ctx, kLeave);
    guest::Write32(data + kStateOffset, kFinishing);
    return true;
  }
  if (Item(data) == 1) {
    if (pause_press) {
      Resume(ctx, kMode);
    } else if (guest::Read32(pad_record + pad::kRepeat) & kStepButton) {
      SetHalf(kStepMask, kStandStill);
      WordFromState();
    } else {
      WordFromState();
    }
    return true;
  }
  if (!pause_press) return true;
  PostSound(ctx, kConfirmSound);
  SetMenuState(data, kMenuFrozen);
  const uint32_t item = Item(data);
  if (item >= 2 && item <= 6) {
    switch (kActions.Case(item - 2)) {
      case kDisplayPage:
        guest::Call(ctx, sub_00058520, {data});
        break;
      case kGamePage:
        guest::Call(ctx, sub_00057D40, {data});
        break;
      case kHeapCheck:
        guest::Call(ctx, sub_0007A170, {kGameHeap});
        SetMenuState(data, 0);
        break;
      case kTaskWalks:
        guest::Call(ctx, sub_0007C0B0);
        guest::Call(ctx, sub_00074FC0, {0});
        guest::Call(ctx, sub_00072870, {1});
        SetMenuState(data, 0);
        break;
      case kClassWalks:
        guest::Call(ctx, sub_00012ED0, {0, 1, 1});
        guest::Call(ctx, sub_00016D00);
        SetMenuState(data, 0);
        break;
      default:
        kActions.Jump(ctx, item - 2);
        return false;
    }
  } else {
    SetMenuState(data, 0);
  }
  WordFromState();
  return true;
}

}  // namespace

// (data, pad record) -> the pause word, or -1 once the handler has ended.
GUEST_FUNCTION(000585B0) {
  const uint32_t data = guest::Arg(ctx, 0), pad_record = guest::Arg(ctx, 1);
  uint32_t entry = 0;
  switch (HandlerBlock(data, kStates, entry, ctx)) {
    case kBeyondTables:
      return guest::Return(ctx);
    case kInit:
      BuildMenu(ctx, data, kProcedure, kItems, kMode, kResult, false);
      break;
    case kIdle:
      break;
    case kMain:
      if (!Main(ctx, data, pad_record)) return;
      break;
    case kEnd:
    case kEndToo:
      EndHandler(ctx, data, kResult);
      return guest::Return(ctx);
    default:
      return kStates.blocks.Jump(ctx, entry);
  }
  ctx.eax = PauseWordResult();
  guest::Return(ctx);
}

namespace {

constexpr uint32_t kHeading = 0x14352C;
constexpr uint32_t kItemBodies[] = {0x5388D};
constexpr StateTables kItemsTable{0x5389B, {"diagnostic menu items", 0x53898, kItemBodies}};
// Labels: six prints, a block answering 0 and one answering 1, in code order.
constexpr StateTables kLines{
    0x537C3, guest::JumpTable::Ranked("diagnostic menu lines", 0x538A4, 8, 0x537E0, 0x53898)};
constexpr uint32_t kLabels[] = {0x143520, 0x143518, 0x143510, 0x143508, 0x143500, 0x1434F8};

}  // namespace

// (data, message) -> 0 when handled, else 1.
GUEST_FUNCTION(000537E0) {
  const uint16_t message = Message(ctx);
  uint32_t entry = 0;
  ctx.eax = 1;
  if (message == 256) {
    guest::Call(ctx, sub_00075ED0, {kHeading});
    ctx.eax = 0;
  } else if (message >= 1 && message <= kItems) {
    if (kItemsTable.Select(message, entry) != 0) return kItemsTable.blocks.Jump(ctx, entry);
    ctx.eax = 0;
  } else if (message > 256 && message <= 511) {
    const int c = kLines.Select(message, entry);
    if (c >= 0 && c < 6) {
      guest::Call(ctx, sub_00075ED0, {kLabels[c]});
      ctx.eax = 0;
    } else if (c == 6) {
      ctx.eax = 0;
    } else if (c != 7) {
      return kLines.blocks.Jump(ctx, entry);
    }
  }
  guest::Return(ctx);
}
