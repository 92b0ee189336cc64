// The general page of the options menu: seven rows, the sixth restores
// the page's defaults and the seventh leaves. The page's words go back
// into GameOptions B when it closes.
#include "game/frontend/neighbours.h"
#include "game/frontend/options/option_pages.h"
#include "game/frontend/options/page_input.h"
#include "game/frontend/options/page_widgets.h"
#include "game/frontend/screens.h"
#include "runtime/cpu/guest_call.h"

using namespace frontend::options;
using namespace frontend::options::page_input;

namespace {

constexpr uint32_t kPart = 1;
constexpr int32_t kDefaultsItem = 6, kLeaveItem = 7;
constexpr uint32_t kMenuEntry = 1, kClosedEvent = 7, kFrames = 20;

void Close(X86Context& ctx, uint32_t record) {
  guest::Write32(record + page::kPage, 0);
  SetCursor(record, kMenuEntry);
  guest::Call(ctx, sub_0007E020, {}, {.eax = kPart});
  guest::Call(ctx, sub_00080D00, {}, {.eax = 0, .esi = record});
  guest::Call(ctx, sub_00080B10, {}, {.eax = 1, .esi = record});
  HideArrows(record);
  guest::Write32(record + kScreenDelay, kFrames);
  frontend::ScreenEvent(ctx, kClosedEvent);
  SetFlag(record, kClosing, false);
}

void Step(X86Context& ctx, uint32_t record, uint32_t argument) {
  if (HasFlag(record, kClosing)) return Close(ctx, record);
  CursorAndValuePads(ctx, record, argument, kLeaveItem);
  if (Leaves(ctx, record, argument, kLeaveItem)) return;
  if ((Pressed() & frontend::kPadConfirm) && Cursor(record) == kDefaultsItem) {
    frontend::MenuSound(ctx, kConfirmSound);
    guest::Call(ctx, sub_0007EE40, {}, {.eax = kPart});
    guest::Call(ctx, sub_0007E540, {record}, {.eax = kPart, .ecx = 0, .edx = 0});
    UseItem(record, kDefaultsItem);
  }
}

}  // namespace

// eax = argument, ecx = ScreenRecord -> 1: one frame of the general page.
GUEST_FUNCTION(00086510) {
  Step(ctx, ctx.ecx, ctx.eax);
  ctx.eax = 1;
  guest::Return(ctx);
}
