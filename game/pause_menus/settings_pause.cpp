// The settings pause menu (pause mode 3, matches of set-up mode 4): eleven
// settings edited by the menu, packed into the settings word and broadcast
// with message 0x8000 on resume; item 13 resets them, item 14 opens the
// script screen, item 15 quits after a confirmation.
//
// SettingsPauseRecord (68 bytes): +0 menu record, +28 state, +32 frame
// counter, +36 result, +40 port lock, i16 +44 selection S (0..14), +46..+64
// the ten further settings.
#include "game/match_setup/setup_block.h"
#include "game/pause_menus/pause_menus.h"
#include "game/tasks/broadcast.h"
#include "runtime/cpu/guest_call.h"

using namespace pause_menus;

GUEST_DECLARE(00054B20);  // eax record: the settings' initial values

namespace {

constexpr uint32_t kCounter = 32, kResult = 36, kLock = 40, kSelection = 44;
constexpr PauseMode kMode{kLock, true, 10};
// Guest address of the menu procedure in settings_menu.cpp, given to BuildMenu as a number; it has
// to match that function's address.
constexpr uint32_t kProcedure = 0x55BE0;
constexpr uint32_t kSetupFlags = 0x9C18E0, kSetupFlagCleared = 0x20;
constexpr uint32_t kBroadcastKind = tasks::broadcast::kParameter,
                   kEventArgument = tasks::broadcast::kArgument,
                   kSettingsWord = tasks::broadcast::kSecondArgument;
constexpr uint32_t kSettingsMessage = 0x8000, kResetMessage = 1;
constexpr uint32_t kBitSelectionOff = 0x800000, kBitSelectionHeld = 0x1000000,
                   kBitNoBlanking = 0x400000;
// S = 0 is sent as 17. TellObject in settings_menu.cpp adds the same amount, so the two have to
// agree.
constexpr uint32_t kSelectionBias = 17;

constexpr uint32_t kStateBodies[] = {0x57DC2, 0x57DFC, 0x57EFA, 0x582D5, 0x58332, 0x583BE, 0x583C5};
constexpr StateTables kStates{0x58420, {"settings pause states", 0x58404, kStateBodies}};
// In the order of kStateBodies; a change to one needs the same change to the other.
enum { kInit, kMain, kIdle, kCounting, kSecondCounting, kEnd, kEndToo };

int32_t Setting(uint32_t data, uint32_t offset) {
  return Half(data + offset);
}

// The settings as one word for the tasks that receive message 0x8000.
uint32_t Packed(uint32_t data) {
  // S, +46 and +50 are left out: S travels in kEventArgument and the other two as bits of the
  // match record. With the initial values the word is 0.
  uint32_t w = 0;
  const int32_t a = Setting(data, 48);
  if (a == 1) w |= 2;
  if (a == 2) w |= 3;
  if (Setting(data, 52)) w |= 0x4;
  // Bits 0x80 to 0x200 hold 1 to 7, and 0x400 marks the values from 8: 5 gives 0x280, 8 gives
  // 0x480 and 14 gives 0x780. A 15 would carry into 0x400 and lose its low bits, so the menu's
  // maximum of 14 is also the limit of this layout.
  if (const int32_t v = Setting(data, 54)) {
    if (v & 8)
      w |= 0x400 | static_cast<uint32_t>((v & 7) * 128 + 128);
    else
      w |= static_cast<uint32_t>(v * 128);
  }
  // 1 gives 0x10 and 2 gives 0x30.
  if (const int32_t v = Setting(data, 56)) {
    w |= 0x10;
    if (v == 2) w |= 0x20;
  }
  // The second step has its bit far from the first: 1 gives 0x8 and 2 gives 0x10008.
  if (const int32_t v = Setting(data, 58)) {
    w |= 0x8;
    if (v == 2) w |= 0x10000;
  }
  // Multiplied, not tested, so this relies on the value being 0 or 1; a 2 would land on 0x1000.
  w |= static_cast<uint32_t>(Setting(data, 60) * 2048);
  if (Setting(data, 62)) w |= 0x40;
  const int32_t speed = Setting(data, 64);
  // 1, 2 and 3 become 0x4000, 0x8000 and 0xC000; other values leave both bits clear.
  if (speed >= 1 && speed <= 3) w |= static_cast<uint32_t>((speed - 1) * 0x4000 + 0x4000);
  return w;
}

// The message record's word, or 0 while there is no record.
uint32_t RecordWord() {
  return guest::Read32(match_setup::kMatchRecord);
}
// kMatchRecord holds the record's address, and the flags are the record's first word. clear is
// applied after set, so a bit given in both ends up clear.
void UpdateRecord(uint32_t set, uint32_t clear) {
  const uint32_t record = RecordWord();
  if (record == 0) return;
  guest::Write32(record, (guest::Read32(record) | set) & ~clear);
}

// Keeps two bits of the message record in step with S and +50.
void RecordBits(uint32_t data) {
  const uint32_t record = RecordWord();
  if (record == 0) return;
  const int32_t s = Setting(data, kSelection);
  const bool switch_on = Setting(data, 50) != 0;
  // On 11 and 12 the held bit keeps the off bit set even with the switch on; on the other
  // selections the switch alone decides.
  if (s == 11 || s == 12) {
    if ((guest::Read32(record) & kBitSelectionHeld) || !switch_on)
      UpdateRecord(kBitSelectionOff, 0);
    else
      UpdateRecord(0, kBitSelectionOff | kBitSelectionHeld);
  } else if (switch_on) {
    UpdateRecord(0, kBitSelectionOff);
  } else {
    UpdateRecord(kBitSelectionOff, 0);
  }
}

void ResumeAndBroadcast(X86Context& ctx, uint32_t data) {
  const int32_t s = Setting(data, kSelection);
  guest::Call(ctx, sub_0007AD70, {s == 13 ? 3u : 1u});
  Resume(ctx, kMode);
  // Not lasting for the off bit: the next call of Main runs RecordBits, which sets it again if +50
  // is 0.
  UpdateRecord(0, kBitSelectionOff | kBitSelectionHeld);
  // The broadcast words are shared memory, so they are filled before the message goes out at the
  // end.
  guest::Write32(kBroadcastKind, 0);
  guest::Write32(kEventArgument, static_cast<uint32_t>(s) + kSelectionBias);
  guest::Write32(kSettingsWord, 0);
  guest::Write32(kSettingsWord, Packed(data));
  // The sense is inverted: a setting of 0 sets the bit, other values clear it.
  if (Setting(data, 46) == 0)
    UpdateRecord(kBitNoBlanking, 0);
  else
    UpdateRecord(0, kBitNoBlanking);
  guest::Call(ctx, sub_0007BF50, {kSettingsMessage});
}

void StartCounting(X86Context& ctx, uint32_t data) {
  DisplaySequence(ctx);
  guest::Write32(data + kCounter, 0);
  // Moves on by one state number, so the state after the caller's has to be the counting one. The
  // counter is zeroed above because Counted just adds to it.
  guest::Write32(data + kStateOffset, guest::Read32(data + kStateOffset) + 1);
}

void Main(X86Context& ctx, uint32_t data, uint32_t pad_record) {
  // Comes ahead of the early returns, so the record's bits follow the settings even on calls that
  // stop at the next line.
  RecordBits(data);
  if (RunningOrCountingDown(ctx, data, pad_record, kMode)) return;
  PausedMenuFree(data, pad_record, kMode);
  if (MenuState(data) == kSubTaskEnded) {
    // The menu is released before the answer in kPageWord is looked at. For item 15 an answer of 0
    // starts the count that ends the handler; other answers carry on with a normal menu step.
    SetMenuState(data, 0);
    if (Item(data) == 15 && guest::Read32(kPageWord) == 0) return StartCounting(ctx, data);
    if (Item(data) == 13 && guest::Read32(kPageWord) == 1) {
      SetHalf(kStepMask, 0);
      guest::Write32(kPauseWord, kStandStill);
      guest::Write32(data + kCounter, 0);
      guest::Write32(data + kStateOffset, 3);
    }
  }
  if (MenuState(data) == kMenuFrozen) return;
  MenuStep(ctx, data, pad_record);
  guest::Call(ctx, sub_0007AD70, {1});
  const uint32_t pressed = guest::Read32(pad_record + pad::kPressed);
  // Read after MenuStep, so the tests below use the item as that call left it.
  const uint8_t item = Item(data);
  if ((pressed & kCancel) || (item == 1 && (pressed & kConfirm))) {
    ResumeAndBroadcast(ctx, data);
    return;
  }
  if (item == 1) return WordFromState();
  if ((pressed & kConfirm) == 0) return;
  // Items 14 and 15 stay frozen until a later call finds kSubTaskEnded. The last branch takes the
  // freeze back for the items on which confirm does nothing.
  SetMenuState(data, kMenuFrozen);
  if (item == 13) {
    PostSound(ctx, kConfirmSound);
    StartCounting(ctx, data);
  } else if (item == 14) {
    PostSound(ctx, kConfirmSound);
    guest::Call(ctx, sub_00055750, {data});
  } else if (item == 15) {
    PostSound(ctx, kConfirmSound);
    guest::Call(ctx, sub_00055780, {data, pad_record});
  } else {
    SetMenuState(data, 0);
  }
  WordFromState();
}

// A counting block: true once its 11 frames have run.
bool Counted(uint32_t data) {
  // Counted up before the test, so from 0 the eleventh call is the first to return true.
  const uint32_t frames = guest::Read32(data + kCounter) + 1;
  guest::Write32(data + kCounter, frames);
  return static_cast<int32_t>(frames) > 10;
}

}  // namespace

// (data, pad record) -> the pause word, or -1 once the handler has ended.
GUEST_FUNCTION(00057DA0) {
  const uint32_t data = guest::Arg(ctx, 0), pad_record = guest::Arg(ctx, 1);
  uint32_t entry = 0;
  switch (HandlerBlock(data, kStates, entry, ctx)) {
    case kBeyondTables:
      return guest::Return(ctx);
    case kInit:
      BuildMenu(ctx, data, kProcedure, 15, kMode, kResult, true);
      guest::Call(ctx, sub_0007AD70, {1});
      break;
    case kMain:
      Main(ctx, data, pad_record);
      break;
    case kIdle:
      break;
    case kCounting:
      if (Counted(data)) {
        if (Item(data) == 13) {
          // Takes the record in eax, not on the stack. It runs before the broadcast, so the
          // settings are already reset when the message goes out.
          guest::Call(ctx, sub_00054B20, {}, {.eax = data});
          guest::Write32(kPauseWord, kStandStill);
          guest::Call(ctx, sub_0007BF50, {kResetMessage});
          guest::Write32(data + kStateOffset, 1);
        } else {
          guest::Write32(data + kStateOffset, kFinishing);
        }
      }
      break;
    case kSecondCounting:
      if (Counted(data)) {
        // Unlike the first count, this one clears the set-up flag and returns to state 1 whatever
        // the item is.
        guest::Write32(kSetupFlags, guest::Read32(kSetupFlags) & ~kSetupFlagCleared);
        guest::Call(ctx, sub_00054B20, {}, {.eax = data});
        DisplaySequence(ctx);
        guest::Call(ctx, sub_0007BF50, {kResetMessage});
        guest::Write32(kPauseWord, kStandStill);
        guest::Write32(data + kStateOffset, 1);
      }
      break;
    case kEnd:
    case kEndToo:
      guest::Write16(kOptionFlags, guest::Read16(kOptionFlags) | 0x4);
      // EndHandler's result has to stay in eax, so this case returns before the pause word would
      // replace it.
      EndHandler(ctx, data, kResult);
      return guest::Return(ctx);
    default:
      return kStates.blocks.Jump(ctx, entry);
  }
  ctx.eax = PauseWordResult();
  guest::Return(ctx);
}

// eax = record: the settings' initial values; the option flag bit 0x4 set.
GUEST_FUNCTION(00054B20) {
  const uint32_t data = ctx.eax;
  constexpr int16_t kInitial[] = {0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  // The halfwords lie side by side from +44 to +64, so index 1 is +46 and index 3 is +50, the two
  // settings that start as 1.
  for (uint32_t i = 0; i < 11; ++i) SetHalf(data + kSelection + 2 * i, kInitial[i]);
  guest::Write16(kOptionFlags, guest::Read16(kOptionFlags) | 0x4);
  guest::Return(ctx);
}
