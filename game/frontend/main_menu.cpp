// The main menu's step: eleven entries on the drum; the cursor passes over
// entries that are not available, the highlighted entry's body writes its
// game mode for the set-up logic, and entries 8, 9 and 10 open their
// sub-screens 40 frames after they were chosen.
#include "game/frontend/drum_layout.h"
#include "game/frontend/neighbours.h"
#include "game/frontend/options/option_pages.h"
#include "game/frontend/screen_record.h"
#include "game/frontend/screens.h"
#include "game/frontend/ui_anim_element.h"
#include "game/match_setup/setup_block.h"
#include "game/pads/pad_driver.h"
#include "game/sound/music.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace frontend;
using namespace frontend::ui_anim;

namespace {

// The step's answer, returned in eax. 5 comes back on frames that decide nothing, including each
// frame of a countdown.
enum Result : uint32_t {
  kGoesOn = 5,
  kCancelled = 3,
  kLeft = 0,
  kMusicOpened = 2,
  kUnlocksOpened = 4,
  kOptionsOpened = 1
};

constexpr int32_t kLastEntry = 10;
// Frame counts stored in the record's delay field; Step does nothing but count them down.
constexpr uint32_t kChooseFrames = 40, kCancelFrames = 12, kMatchFrames = 240;
constexpr uint32_t kModeNineMain = 9, kMatchMain = 6;
// The low byte is zero in both, because CheckPads keeps the element's own low byte and replaces
// the upper three.
constexpr uint32_t kDimmed = 0x40404000, kBright = 0xFFFFFF00;
constexpr uint32_t kHeldModeNine = 0xC000, kHeldFirst = 0x4000, kHeldSecond = 0x8000,
                   kHeldShoulders = 0xC00;

// The position in this list is the body number that EntryBody works with, so the order must match
// kModes for the first eight and the enum below for the last three.
constexpr uint32_t kBodies[] = {0x8866A, 0x88675, 0x88684, 0x88693, 0x8869E, 0x886AD,
                                0x886B9, 0x886C5, 0x886D1, 0x88785, 0x887B6};
constexpr guest::JumpTable kEntryBodies{"main-menu entries", 0x888C4, kBodies};
// The modes the first eight bodies write.
constexpr uint32_t kModes[] = {2, 3, 5, 6, 9, 8, 4, 7};
enum { kChooseBody = 8, kChooseBodyAlt = 9, kModeNineBody = 10 };

// Entries 1 and 5 need two pads; the rest depend only on the unlock state.
bool Selectable(int32_t entry, uint32_t pads) {
  switch (entry) {
    case 1:
    case 5:
      return pads >= 2;
    default:
      return drum::EntryShown(static_cast<uint32_t>(entry));
  }
}

// Steps until an available entry is found. Running off either end lands on 10 or 0 without a test,
// which holds because those two are available whatever the pads and unlocks. The step must not be
// 0, or an unavailable entry would loop forever. With 7, 8 and 9 locked, a step down from 6
// rejects all three and stops at 10.
int32_t StepCursor(int32_t cursor, int32_t step, uint32_t pads) {
  for (;;) {
    cursor += step;
    // With one pad, a step down from 0 reaches 1 and goes straight on to 2.
    if (pads < 2 && (cursor == 1 || cursor == 5)) cursor += step;
    if (cursor < 0) return kLastEntry;
    if (cursor > kLastEntry) return 0;
    if (Selectable(cursor, pads)) return cursor;
  }
}

void Choose(X86Context& ctx, uint32_t record, uint32_t cursor) {
  if (!(guest::Read32(kPadPressed) & kPadConfirm)) return;
  MenuSound(ctx, kConfirmSound);
  Restart(guest::Read32(screen::EntryText(record, cursor)),
          guest::Read32(record + screen::kChosenTrack));
  // The flag and the delay work together: the next 40 steps only count down, and the one after
  // them finds the flag and calls OpenChosen.
  guest::Write32(record + screen::kMenuFlags,
                 guest::Read32(record + screen::kMenuFlags) | screen::kChosen);
  guest::Write32(record + screen::kDelay, kChooseFrames);
}

// True when the mode-nine program was started.
bool ModeNineOrChoose(X86Context& ctx, uint32_t record, uint32_t cursor) {
  // Without either button of kHeldModeNine, or with a zero option halfword, the entry behaves like
  // an ordinary one.
  const uint32_t held = guest::Read32(kPadHeld);
  if (!(held & kHeldModeNine) || guest::Read16(kOptionsA) == 0) {
    Choose(ctx, record, cursor);
    return false;
  }
  if (!(guest::Read32(kPadPressed) & kPadConfirm)) return false;
  MenuSound(ctx, kConfirmSound);
  guest::Write32(kMainMode, kModeNineMain);
  guest::Write32(kRememberedEntry, cursor);
  // The first button alone gives 0, the second alone 10, both 1, and both with a shoulder 4. For
  // example, held 0xC400 gives 4.
  uint32_t sub_mode = 0;
  if ((held & kHeldModeNine) == kHeldSecond) {
    sub_mode = 10;
  } else if ((held & kHeldModeNine) == kHeldModeNine) {
    sub_mode = (held & kHeldShoulders) ? 4 : 1;
  }
  guest::Write32(kSubMode, sub_mode);
  return true;
}

// The highlighted entry's body; true when it started the mode-nine program.
bool EntryBody(X86Context& ctx, uint32_t record, uint32_t cursor) {
  // The unsigned comparison also turns away a negative cursor.
  if (cursor > static_cast<uint32_t>(kLastEntry)) return false;
  const int body = kEntryBodies.Case(cursor);
  // A table entry that is not in kBodies is run as guest code, and the menu carries on.
  if (body == guest::JumpTable::kUnknown) {
    kEntryBodies.Call(ctx, cursor, {});
    return false;
  }
  // Written on every frame the entry is highlighted, without waiting for the confirm button.
  if (body < kChooseBody) {
    guest::Write32(match_setup::kMode, kModes[body]);
    return false;
  }
  guest::Write32(match_setup::kMode, 0);
  if (body == kModeNineBody) return ModeNineOrChoose(ctx, record, cursor);
  Choose(ctx, record, cursor);
  return false;
}

// Reads the second stack argument of the running guest function, so it has to run before that
// function returns. The sub-screen routines take the record in eax.
uint32_t OpenChosen(X86Context& ctx, uint32_t record) {
  const uint32_t argument = guest::Arg(ctx, 1);
  uint32_t result = kGoesOn;
  switch (guest::Read32(record + screen::kCursor)) {
    case 8:
      guest::Call(ctx, sub_00084FD0, {argument}, {.eax = record});
      result = kMusicOpened;
      break;
    case 9:
      guest::Call(ctx, sub_00087D50, {argument}, {.eax = record});
      result = kUnlocksOpened;
      break;
    case 10:
      guest::Call(ctx, sub_00083F20, {argument}, {.eax = record});
      result = kOptionsOpened;
      break;
    default:
      break;
  }
  // Without this the sub-screen would be opened again on the next step, since the delay is already
  // 0.
  guest::Write32(record + screen::kMenuFlags,
                 guest::Read32(record + screen::kMenuFlags) & ~screen::kChosen);
  return result;
}

void MoveCursor(X86Context& ctx, uint32_t record) {
  // While the repeat delay runs, the pad is not looked at. Up wins when both directions are set.
  if (const uint32_t repeat = guest::Read32(record + screen::kRepeatDelay)) {
    guest::Write32(record + screen::kRepeatDelay, repeat - 1);
    return;
  }
  const uint32_t pressed = guest::Read32(kPadRepeat);
  int32_t step = 0;
  if (pressed & kPadUp) {
    step = -1;
  } else if (pressed & kPadDown) {
    step = 1;
  } else {
    return;
  }
  MenuSound(ctx, kCursorSound);
  const uint32_t pads = guest::Call(ctx, sub_00035B70);
  const int32_t cursor = StepCursor(Signed(record + screen::kCursor), step, pads);
  guest::Write32(record + screen::kCursor, static_cast<uint32_t>(cursor));
  guest::Call(ctx, sub_00083D40, {}, {.ebx = record});
}

// With fewer than two pads the two-player entries are dimmed and the cursor
// leaves them.
void CheckPads(X86Context& ctx, uint32_t record) {
  const uint32_t pads = guest::Call(ctx, sub_00035B70);
  const uint32_t cursor = guest::Read32(record + screen::kCursor);
  // Covers a pad being removed while the cursor rests on such an entry: 1 becomes 0 and 5 becomes
  // 4, both of which are available with one pad.
  if (pads < 2 && (cursor == 1 || cursor == 5)) {
    guest::Write32(record + screen::kCursor, cursor - 1);
    guest::Call(ctx, sub_00083D40, {}, {.ebx = record});
  }
  const uint32_t brightness = pads < 2 ? kDimmed : kBright;
  for (uint32_t entry : {1u, 5u}) {
    const uint32_t task = guest::Read32(screen::EntryText(record, entry));
    // Current and target colour both change, so neither brings the old brightness back. 0xFFFFFF80
    // becomes 0x40404080 when dimmed.
    for (uint32_t f : {field::kColour, field::kTargetColour})
      Set(task, f, (Get(task, f) & 0xFF) | brightness);
  }
}

// The order matters: a running delay blocks all input, a chosen entry is opened before the cursor
// can move, and only then are the pads read.
uint32_t Step(X86Context& ctx, uint32_t record) {
  if (const uint32_t delay = guest::Read32(record + screen::kDelay)) {
    guest::Write32(record + screen::kDelay, delay - 1);
    return kGoesOn;
  }
  if (guest::Read32(record + screen::kMenuFlags) & screen::kChosen) return OpenChosen(ctx, record);
  MoveCursor(ctx, record);
  CheckPads(ctx, record);
  // Read again here, because both calls above may have moved the cursor.
  const uint32_t cursor = guest::Read32(record + screen::kCursor);
  const bool mode_nine = EntryBody(ctx, record, cursor);

  guest::Write32(match_setup::kFlags, 0);
  // Cancel is tested before the match start, and its mode 1 replaces the mode EntryBody has just
  // written.
  if (guest::Read32(kPadPressed) & kPadCancel) {
    guest::Call(ctx, sub_000C20B0);
    guest::Write32(record + screen::kIdleFrames, 0);
    guest::Write32(match_setup::kMode, 1);
    guest::Write32(record + screen::kDelay, kCancelFrames);
    ScreenEvent(ctx, 14);
    return kCancelled;
  }
  // A nonzero phase ends the menu for a match; the cursor is stored as the remembered entry, and
  // main mode 6 replaces a 9 written earlier in this step.
  if (guest::Read32(match_setup::kPhase) != 0) {
    guest::Call(ctx, sub_000C20B0);
    guest::Write32(kMainMode, kMatchMain);
    guest::Write32(record + screen::kDelay, kMatchFrames);
    guest::Write32(kRememberedEntry, cursor);
    ScreenEvent(ctx, 6);
    return kLeft;
  }
  return mode_nine ? kLeft : kGoesOn;
}

}  // namespace

// Takes the record as first argument; the second is only used by OpenChosen, which passes it on to
// the sub-screen.
GUEST_FUNCTION(000883B0) {
  ctx.eax = Step(ctx, guest::Arg(ctx, 0));
  guest::Return(ctx);
}
