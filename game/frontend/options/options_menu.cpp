// The options menu: six entries over the main menu. The first five open the
// general page, the controller settings, the sound page, the records page
// and the save panel; the sixth leaves, and with the save-on-leave option on
// it saves the options when they changed since the pages were loaded (or
// when the save image was already waiting to be written).
#include <iterator>

#include "game/frontend/neighbours.h"
#include "game/frontend/options/option_pages.h"
#include "game/frontend/options/page_widgets.h"
#include "game/frontend/screens.h"
#include "game/frontend/ui_anim_element.h"
#include "game/match_setup/setup_block.h"
#include "game/save_dialogs/save_dialogs.h"
#include "game/sound/music.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace frontend::options;

namespace {

constexpr int32_t kFirstEntry = 1, kLeaveEntry = 6;
constexpr uint32_t kChooseFrames = 24;
constexpr uint32_t kCancelSound = 5;
// Cleared in the save-data status word when leaving does not save.
constexpr uint32_t kKeepAllButSaving = 0xFFFFFFF7;  // -9

constexpr uint32_t kChosenBodies[] = {0x8892D, 0x88947, 0x889AB, 0x889C9, 0x88A2C, 0x88A4A};
constexpr guest::JumpTable kChosenEntries{"options menu entries", 0x88C1C, kChosenBodies};
enum Entry { kGeneral, kController, kSound, kRecords, kSave, kLeave };

// Whether a page hides the menu's help lines: a byte per sub-state picks
// one of two places in the menu step, the first of which hides them.
constexpr uint32_t kStep = 0x888F0, kStepEnd = 0x88C1C;
struct HelpChoice {
  uint32_t bytes;
  guest::JumpTable cases;
};
constexpr HelpChoice kControllerHelp{
    0x88C3C, guest::JumpTable::Ranked("controller help lines", 0x88C34, 2, kStep, kStepEnd)};
constexpr HelpChoice kRecordsHelp{
    0x88C4C, guest::JumpTable::Ranked("records help lines", 0x88C44, 2, kStep, kStepEnd)};

uint32_t Slot(uint32_t record, uint32_t offset) {
  return guest::Read32(record + offset);
}

void MaybeHideHelp(X86Context& ctx, uint32_t record, const HelpChoice& choice) {
  const uint32_t entry = guest::ByteTableEntry(choice.bytes, guest::Read32(record + page::kPage));
  switch (choice.cases.Case(entry)) {
    case 0:
      Show(Slot(record, page::kHelpA), false);
      Show(Slot(record, page::kHelpB), false);
      return;
    case 1:
      return;
    default:
      choice.cases.Call(ctx, entry, {});
      return;
  }
}

void OpenPage(X86Context& ctx, uint32_t record, uint32_t sub_state, uint32_t cursor,
              X86Function opener) {
  guest::Write32(record + page::kPage, sub_state);
  guest::Write32(record + page::kCursorRow, cursor);
  guest::Call(ctx, opener, {}, {.eax = 1, .ecx = record});
}

// Leaving: with the save-on-leave option on, a change since the snapshot
// marks the save image dirty, and a dirty image is written.
void Leave(X86Context& ctx, uint32_t record) {
  const uint32_t flags = guest::Read32(record + page::kFlags);
  if (Word16(kStoredSaveOnLeave) == 0) {
    guest::Call(ctx, sub_000BA4B0, {kKeepAllButSaving});
    return;
  }
  if (guest::Call(ctx, sub_0007F1D0) != 0) {
    SetWord16(kStoredSaveOnLeave, Word16(work::kSaveOnLeave));
    guest::Write32(match_setup::save::kDirty, 1);
  }
  if (guest::Read32(match_setup::save::kDirty) == 0) {
    guest::Write32(record + page::kFlags, flags & ~page::kSaving);
    return;
  }
  guest::Call(ctx, sub_000C20B0);
  guest::Write32(record + page::kFlags, flags | page::kSaving);
  guest::Call(ctx, sub_000BE110, {1});
  for (uint32_t id : {515u, 512u}) frontend::Sound(ctx, id, 10, 0, 0);
}

// The list goes with the menu: its title and rows slide off above the top
// and its help lines are hidden, so that only the main menu's drum, which
// the dispatcher brings back, is left on the screen for the presses that
// now steer it.
void CloseList(X86Context& ctx, uint32_t record) {
  guest::Call(ctx, sub_00080B10, {}, {.eax = 0, .esi = record});
  guest::Call(ctx, sub_0007F330, {0}, {.eax = record, .ecx = 0, .edx = 0});
}

// The chosen entry's body once its delay ran out: 1, or 0 when the menu
// was left.
uint32_t RunChosen(X86Context& ctx, uint32_t record) {
  const uint32_t index = guest::Read32(record + page::kCursorRow) - 1;
  uint32_t result = 1;
  if (index < std::size(kChosenBodies)) {
    switch (kChosenEntries.Case(index)) {
      case kGeneral:
        OpenPage(ctx, record, 1, 1, sub_000842A0);
        break;
      case kController:
        MaybeHideHelp(ctx, record, kControllerHelp);
        OpenPage(ctx, record, 2, 2, sub_000871B0);
        break;
      case kSound:
        OpenPage(ctx, record, 3, 1, sub_00084360);
        break;
      case kRecords:
        MaybeHideHelp(ctx, record, kRecordsHelp);
        OpenPage(ctx, record, 4, 1, sub_000844C0);
        break;
      case kSave:
        OpenPage(ctx, record, 5, 1, sub_000845D0);
        break;
      case kLeave:
        Leave(ctx, record);
        CloseList(ctx, record);
        result = 0;
        break;
      default:
        kChosenEntries.Call(ctx, index, {});
        break;
    }
  }
  guest::Write32(record + page::kFlags, guest::Read32(record + page::kFlags) & ~page::kChosen);
  return result;
}

void Redraw(X86Context& ctx, uint32_t record, uint32_t argument) {
  guest::Call(ctx, sub_000809F0, {argument}, {.eax = record, .ecx = 0});
  guest::Call(ctx, sub_0007FE80, {0}, {.eax = 0, .ecx = record, .edx = 2});
  guest::Call(ctx, sub_0007F330, {0}, {.eax = record, .ecx = 0, .edx = 1});
}

void Choose(uint32_t record) {
  const uint32_t cursor = guest::Read32(record + page::kCursorRow);
  frontend::ui_anim::Restart(Slot(record, page::kMenuRows + 4 * cursor),
                             Slot(record, page::kChosenTrack));
  guest::Write32(record + page::kFlags, guest::Read32(record + page::kFlags) | page::kChosen);
  guest::Write32(record + page::kCountdown, kChooseFrames);
}

uint32_t Step(X86Context& ctx, uint32_t record, uint32_t argument) {
  if (guest::Read32(record + page::kFlags) & page::kChosen) return RunChosen(ctx, record);

  const uint32_t steps = guest::Read32(frontend::kPadRepeat);
  int32_t cursor = frontend::Signed(record + page::kCursorRow);
  if (steps & (frontend::kPadUp | frontend::kPadDown)) {
    cursor += (steps & frontend::kPadUp) ? -1 : 1;
    if (cursor < kFirstEntry) cursor = kLeaveEntry;
    if (cursor > kLeaveEntry) cursor = kFirstEntry;
    guest::Write32(record + page::kCursorRow, static_cast<uint32_t>(cursor));
    Redraw(ctx, record, argument);
  }

  const uint32_t pressed = guest::Read32(frontend::kPadPressed);
  if (pressed & frontend::kPadCancel) {
    frontend::MenuSound(ctx, kCancelSound);
    guest::Write32(record + page::kCursorRow, kLeaveEntry);
    Redraw(ctx, record, argument);
    Choose(record);
  } else if (pressed & frontend::kPadConfirm) {
    frontend::MenuSound(ctx, frontend::kConfirmSound);
    Choose(record);
  }
  return 1;
}

}  // namespace

// edi = ScreenRecord; (argument) -> 1, or 0 when the menu was left.
GUEST_FUNCTION(000888F0) {
  ctx.eax = Step(ctx, ctx.edi, guest::Arg(ctx, 0));
  guest::Return(ctx);
}
