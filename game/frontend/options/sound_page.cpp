// The sound page of the options menu: the two volumes, a music test and a
// sound-effect test, defaults and leave. Choosing a new effect group loads
// its sound banks over the next frames through the sound-test loader; the
// page releases every bank it loaded before it closes.
#include "game/frontend/neighbours.h"
#include "game/frontend/options/option_pages.h"
#include "game/frontend/options/page_input.h"
#include "game/frontend/options/page_widgets.h"
#include "game/frontend/screens.h"
#include "game/sound/music.h"
#include "game/sound/sound_layer.h"
#include "runtime/cpu/guest_call.h"

using namespace frontend::options;
using namespace frontend::options::page_input;
namespace field = frontend::ui_anim::field;

namespace {

constexpr uint32_t kPart = 3;
constexpr int32_t kMusicItem = 3, kSpacer = 4, kEffectItem = 6, kDefaultsItem = 7, kLeaveItem = 8;
constexpr uint32_t kMenuEntry = 3;
constexpr uint32_t kBankLoadPending = 1;
constexpr uint32_t kPlay = 0x400, kStop = 0x800;

// Music parameters by track, effect ids by group (50 each) and index.
constexpr uint32_t kMusicParameters = 0x1455A8, kEffectIds = 0x1455D8;
constexpr uint32_t kStopEffects = 771, kMusicStart = 515, kMusicLevel = 512;

bool Spacer(int32_t row) {
  return row == kSpacer;
}

uint32_t Signed16(uint32_t address) {
  return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(guest::Read16(address))));
}

void StopEffects(X86Context& ctx) {
  frontend::Sound(ctx, kStopEffects, static_cast<uint32_t>(-1), frontend::kMenuLevel, 0);
}

void ReleaseBanks(X86Context& ctx) {
  while (guest::Read16(work::kBankCount) != 0) {
    guest::Call(ctx, sub_000C1FC0);
    guest::Write16(work::kBankCount, static_cast<uint16_t>(guest::Read16(work::kBankCount) - 1));
  }
}

// Item 3's value has a second element, lit with it; landing on the effect
// test with another group chosen than the one loaded schedules its banks.
void AfterMove(uint32_t record) {
  if (Cursor(record) == kMusicItem)
    guest::Write32(guest::Read32(record + page::kFirstLine) + field::kColour, kOrange);
  if (Cursor(record) == kEffectItem && Word16(work::kSoundBank) != Word16(work::kLoadedBank)) {
    guest::Write32(record + page::kLoaderState, 0);
    SetFlag(record, kBankLoadPending, true);
  }
}

void Close(X86Context& ctx, uint32_t record) {
  guest::Write32(record + page::kPage, 0);
  SetCursor(record, kMenuEntry);
  guest::Call(ctx, sub_00084360, {}, {.eax = 0, .ecx = record});
  SetFlag(record, kClosing, false);
}

void Leave(X86Context& ctx, uint32_t record) {
  ReleaseBanks(ctx);
  StartClosing(record, kLeaveItem);
}

void Use(uint32_t record, int32_t item) {
  UseItem(record, static_cast<uint32_t>(item));
}

void Confirm(X86Context& ctx, uint32_t record) {
  if (Cursor(record) == kDefaultsItem) {
    guest::Call(ctx, sub_000C20B0);
    StopEffects(ctx);
    frontend::MenuSound(ctx, kConfirmSound);
    guest::Call(ctx, sub_0007EE40, {}, {.eax = kPart});
    guest::Call(ctx, sub_0007E540, {record}, {.eax = kPart, .ecx = 0, .edx = 0});
    Use(record, kDefaultsItem);
  } else if (Cursor(record) == kLeaveItem) {
    frontend::MenuSound(ctx, kConfirmSound);
    Leave(ctx, record);
  }
}

void Play(X86Context& ctx, uint32_t record) {
  if (Cursor(record) == kMusicItem) {
    guest::Call(ctx, sub_000C20B0);
    const uint32_t m = Signed16(kMusicParameters + 2 * Word16(work::kSoundShown1));
    frontend::Sound(ctx, kMusicStart, m, 0, 0);
    frontend::Sound(ctx, kMusicLevel, m, 0, 0);
    Use(record, kMusicItem);
  } else if (Cursor(record) == kEffectItem) {
    StopEffects(ctx);
    const uint32_t e =
        Signed16(kEffectIds + 100 * Word16(work::kSoundBank) + 2 * Word16(work::kSoundPrinted));
    frontend::Sound(ctx, frontend::kMenuSound, e, frontend::kMenuLevel, 0);
    Use(record, kEffectItem);
  }
}

void Stop(X86Context& ctx, uint32_t record) {
  if (Cursor(record) == kMusicItem) guest::Call(ctx, sub_000C20B0);
  if (Cursor(record) == kEffectItem) StopEffects(ctx);
}

void Step(X86Context& ctx, uint32_t record, uint32_t argument) {
  if (HasFlag(record, kBankLoadPending)) {
    guest::Call(ctx, sub_000812B0, {argument}, {.esi = record});
    return;
  }
  if (HasFlag(record, kClosing)) return Close(ctx, record);
  if (CursorAndValuePads(ctx, record, argument, kLeaveItem, Spacer) != 0) AfterMove(record);
  const uint32_t pressed = Pressed();
  if (pressed & frontend::kPadCancel) {
    StopEffects(ctx);
    CancelToLeave(ctx, record, argument, kLeaveItem);
    Leave(ctx, record);
  } else if (pressed & frontend::kPadConfirm) {
    Confirm(ctx, record);
  } else if (pressed & kPlay) {
    Play(ctx, record);
  } else if (pressed & kStop) {
    Stop(ctx, record);
  }
}

}  // namespace

// eax = ScreenRecord, edi = argument -> 1: one frame of the sound page.
GUEST_FUNCTION(000867E0) {
  Step(ctx, ctx.eax, ctx.edi);
  ctx.eax = 1;
  guest::Return(ctx);
}
