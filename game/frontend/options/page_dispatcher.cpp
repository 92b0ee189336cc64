// The options screen's per-frame entry: after the screen's delay it runs the
// options menu or the open page by the sub-state. The controller settings
// are a script program of their own; while it runs the screen only waits
// for the UI page word the program sets when it ends.
#include "game/frontend/neighbours.h"
#include "game/frontend/options/option_pages.h"
#include "game/frontend/options/page_widgets.h"
#include "game/frontend/screens.h"
#include "game/script/runner.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace frontend::options;
namespace field = frontend::ui_anim::field;
namespace channel = frontend::ui_anim::channel;

namespace {

constexpr uint32_t kBodies[] = {0x88C97, 0x88CAB, 0x88CBB, 0x88D22, 0x88D2F, 0x88D3C};
constexpr guest::JumpTable kSubStates{"options sub-states", 0x88D5C, kBodies};
enum SubState { kMenu, kGeneral, kController, kSound, kRecords, kSave };
constexpr uint32_t kLastSubState = kSave;

constexpr uint32_t kControllerProgram = 0x147978;  // the program's name
constexpr uint32_t kProgramPriority = 5;
constexpr uint32_t kFirstThreadR2 = 104;  // in the program's register banks
constexpr uint32_t kFrames = 20;
constexpr uint32_t kPanelShown = 0, kPanelFaded = 128;
constexpr uint32_t kControllerEvent = 12;
constexpr uint32_t kControllerEntry = 2;

// The controller panel fades to `colour` over 20 frames.
void FadePanel(uint32_t record, uint32_t colour) {
  const uint32_t panel = guest::Read32(record + page::kPanel);
  guest::Write32(panel + field::kTargetColour, colour);
  guest::Write32(panel + field::kFadeFrames, kFrames);
  guest::Write32(panel + field::kChannels,
                 guest::Read32(panel + field::kChannels) | channel::kFade);
}

void Announce(X86Context& ctx, uint32_t record) {
  guest::Write32(record + kScreenDelay, kFrames);
  frontend::ScreenEvent(ctx, kControllerEvent);
}

// The controller settings program set the UI page word when it ended: the
// menu comes back on the controller entry.
uint32_t AwaitController(X86Context& ctx, uint32_t record) {
  if (guest::Read32(frontend::kUiPage) != 1) return 1;
  guest::Write32(record + page::kPage, kMenu);
  guest::Write32(record + page::kCursorRow, kControllerEntry);
  guest::Call(ctx, sub_00080B10, {}, {.eax = 1, .esi = record});
  FadePanel(record, kPanelFaded);
  Announce(ctx, record);
  return 1;
}

uint32_t Dispatch(X86Context& ctx, uint32_t record, uint32_t argument) {
  if (const uint32_t delay = guest::Read32(record + page::kCountdown)) {
    guest::Write32(record + page::kCountdown, delay - 1);
    return 1;
  }
  const uint32_t sub_state = guest::Read32(record + page::kPage);
  if (sub_state > kLastSubState) return 1;
  uint32_t result = 1;
  switch (kSubStates.Case(sub_state)) {
    case kMenu:
      result = guest::Call(ctx, sub_000888F0, {argument}, {.edi = record});
      break;
    case kGeneral:
      result = guest::Call(ctx, sub_00086510, {}, {.eax = argument, .ecx = record});
      break;
    case kController:
      result = AwaitController(ctx, record);
      break;
    case kSound:
      result = guest::Call(ctx, sub_000867E0, {}, {.eax = record, .edi = argument});
      break;
    case kRecords:
      result = guest::Call(ctx, sub_00086C40, {}, {.eax = argument, .ecx = record});
      break;
    case kSave:
      result = guest::Call(ctx, sub_00086EA0, {}, {.eax = argument, .ecx = record});
      break;
    default:
      result = kSubStates.Call(ctx, sub_state, {record, argument});
      break;
  }
  // Left: the main menu's drum comes back.
  if (result == 0) guest::Call(ctx, sub_00084010, {}, {.eax = 0, .ecx = record});
  return result;
}

}  // namespace

// (ScreenRecord, argument) -> 1 while the menu or a page runs, 0 when left.
GUEST_FUNCTION(00088C60) {
  ctx.eax = Dispatch(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  guest::Return(ctx);
}

// eax = 1 opens the controller settings, 0 closes them, anything else only
// sets the delay; ecx = ScreenRecord. -> 0
GUEST_FUNCTION(000871B0) {
  const uint32_t action = ctx.eax, record = ctx.ecx;
  if (action == 1) {
    guest::Call(ctx, sub_00080B10, {}, {.eax = 0, .esi = record});
    guest::Write32(frontend::kUiPage, 0);
    guest::Call(ctx, sub_0007DCA0, {}, {.eax = 2});
    const uint32_t task = guest::Call(ctx, sub_000DC4C0, {kControllerProgram, kProgramPriority, 0});
    if (task != 0) {
      if (const uint32_t banks = guest::Read32(task + 24))
        guest::Write32(banks + kFirstThreadR2, 0);
    }
    FadePanel(record, kPanelShown);
  } else if (action == 0) {
    guest::Call(ctx, sub_00080B10, {}, {.eax = 1, .esi = record});
    FadePanel(record, kPanelFaded);
  }
  Announce(ctx, record);
  ctx.eax = 0;
  guest::Return(ctx);
}
