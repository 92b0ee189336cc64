// The records page and the save page of the options menu. The records page
// shows its views through their own builder and stores nothing; the save
// page keeps the save-on-leave option and starts the save-data dialogs, and
// waits while one of them runs.
#include "game/frontend/neighbours.h"
#include "game/frontend/options/option_pages.h"
#include "game/frontend/options/page_input.h"
#include "game/frontend/options/page_widgets.h"
#include "game/frontend/screens.h"
#include "game/save_dialogs/save_dialogs.h"
#include "runtime/cpu/guest_call.h"

using namespace frontend::options;
using namespace frontend::options::page_input;

namespace {

constexpr uint32_t kFrames = 20;
constexpr uint32_t kSaveImageDirty = 0x9C1FC0;
// Save-data status bits: a dialog runs; a dialog changed the stored options.
constexpr uint32_t kDialogRuns = 2, kOptionsReloaded = 4;

void BackToMenu(X86Context& ctx, uint32_t record, uint32_t event) {
  guest::Call(ctx, sub_00080B10, {}, {.eax = 1, .esi = record});
  HideArrows(record);
  guest::Write32(record + kScreenDelay, kFrames);
  frontend::ScreenEvent(ctx, event);
  SetFlag(record, kClosing, false);
}

// ---- records ----

constexpr int32_t kRecordsLeave = 3;

// The subject row means something only from view 4 on.
bool NoSubject(int32_t row) {
  return row == 2 && Word16(work::kRecordsView) < 4;
}

void RecordsStep(X86Context& ctx, uint32_t record, uint32_t argument) {
  if (HasFlag(record, kClosing)) {
    guest::Write32(record + page::kPage, 0);
    SetCursor(record, 4);
    guest::Call(ctx, sub_00082D70, {}, {.eax = 0, .ebx = record});
    return BackToMenu(ctx, record, 13);
  }
  CursorAndValuePads(ctx, record, argument, kRecordsLeave, NoSubject);
  Leaves(ctx, record, argument, kRecordsLeave);
}

// ---- save ----

constexpr int32_t kLoadItem = 2, kSaveItem = 3, kSaveLeave = 4;
constexpr uint32_t kSavePage = 5;

bool DialogBit(X86Context& ctx, uint32_t bit) {
  return guest::Call(ctx, sub_000BA4C0, {bit}) != 0;
}

void KeepSaveOnLeave() {
  SetWord16(kStoredSaveOnLeave, Word16(work::kSaveOnLeave));
}

void SaveStep(X86Context& ctx, uint32_t record, uint32_t argument) {
  if (DialogBit(ctx, kDialogRuns)) return;
  if (DialogBit(ctx, kOptionsReloaded)) {
    SetWord16(work::kSaveOnLeave, Word16(kStoredSaveOnLeave));
    guest::Call(ctx, sub_0007E540, {record}, {.eax = kSavePage, .ecx = 0, .edx = 0});
    guest::Call(ctx, sub_000BA4B0, {~kOptionsReloaded});
  }
  if (HasFlag(record, kClosing)) {
    KeepSaveOnLeave();
    guest::Write32(record + page::kPage, 0);
    SetCursor(record, 5);
    guest::Call(ctx, sub_00082FF0, {}, {.eax = 0, .esi = record});
    return BackToMenu(ctx, record, 9);
  }
  // The save-on-leave row has two values: left turns it over as right does.
  CursorAndValuePads(ctx, record, argument, kSaveLeave, nullptr, 1);
  if (Leaves(ctx, record, argument, kSaveLeave)) return;
  if (!(Pressed() & frontend::kPadConfirm)) return;
  if (Cursor(record) == kLoadItem) {
    KeepSaveOnLeave();
    guest::Call(ctx, sub_000BE0F0, {0});
  } else if (Cursor(record) == kSaveItem) {
    if (guest::Call(ctx, sub_0007F1D0) != 0) {
      KeepSaveOnLeave();
      guest::Write32(kSaveImageDirty, 1);
    }
    guest::Call(ctx, sub_000BEF90, {0});
    guest::Call(ctx, sub_0007EFF0);
  }
}

}  // namespace

// eax = argument, ecx = ScreenRecord -> 1: one frame of the records page.
GUEST_FUNCTION(00086C40) {
  RecordsStep(ctx, ctx.ecx, ctx.eax);
  ctx.eax = 1;
  guest::Return(ctx);
}

// eax = argument, ecx = ScreenRecord -> 1: one frame of the save page.
GUEST_FUNCTION(00086EA0) {
  SaveStep(ctx, ctx.ecx, ctx.eax);
  ctx.eax = 1;
  guest::Return(ctx);
}
