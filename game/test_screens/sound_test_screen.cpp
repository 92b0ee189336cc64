// The sound test screen: volumes, environment presets, music tracks, and any
// character or stage bank loaded and played entry by entry. A menu of 14
// items drawn as text lines; which item, bank selector or line code selects
// which body is the image's tables' business.
#include "game/files/files.h"
#include "game/pads/menu_selection.h"
#include "game/pads/value_steppers.h"
#include "game/sound/music.h"
#include "game/sound/requests.h"
#include "game/sound/sound_layer.h"
#include "game/system/empty_routine.h"
#include "game/test_screens/test_screens.h"
#include "game/text_list/text_list.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::test_screens;
using namespace game::test_screens::sound;

namespace {

// 000C3C30 steps a state machine held in the record: set-up seeds the fields and gives the menu
// 000C2EE0 as procedure, running hands the record to the menu, and leaving releases the banks and
// stores the options. The menu's codes come back to 000C2EE0, where item codes change fields and
// drive the sound layer and line codes print those same fields. Both kinds of code go through jump
// tables read from the image, whose case index must match the enums and lists here. Volume fields
// start from the option words and go back to them only on leaving.
constexpr uint32_t kItemProcedure = 0xC2EE0, kItems = 14;

constexpr uint32_t kItemBodies[] = {0xC2F09, 0xC2F38, 0xC2F67, 0xC2F96, 0xC3008, 0xC304C, 0xC3066,
                                    0xC334C, 0xC33C8, 0xC3466, 0xC34A4, 0xC34E2, 0xC3520, 0xC399E};
// Each value is a position in kItemBodies, since the table lookup gives the position of the body
// it finds; reorder the two together. The last body, 0xC399E, does nothing and is also kNoLine's
// body in the line list.
enum Item {
  kStreamVolumeItem,
  kEffectsVolumeItem,
  kOnOffItem,
  kTrackItem,
  kMusicToggleItem,
  kPlaceholderItem,
  kBankItem,
  kEntryItem,
  kEntryItem2,
  kEnvironmentItem,
  kEnvironmentAItem,
  kEnvironmentBItem,
  kMirroredItem,
  kNoItem
};
constexpr guest::JumpTable kItemTable{"sound test items", 0xC39AC, kItemBodies};

// The bank selector's bodies: the first loads nothing; the others name a
// resource bank, a kind and a number.
struct BankBody {
  uint32_t body, name, kind, number;
};
// Rows follow the body addresses, not the bank numbers: number 9 of kind 2 comes after 14. The
// table at 0xC39E4 has 31 four-byte entries up to 0xC3A60, one per selector 0 to 30, for these 29
// bodies, so some selectors share a row.
constexpr BankBody kBanks[] = {
    {0xC30B6, 0, 0, 0},         {0xC30C1, 0x14557C, 1, 0},  {0xC30F0, 0x145568, 5, 0},
    {0xC3102, 0x147834, 4, 1},  {0xC3116, 0x14781C, 4, 2},  {0xC312A, 0x147804, 4, 3},
    {0xC313E, 0x1477EC, 4, 4},  {0xC3152, 0x1477D4, 4, 5},  {0xC3169, 0x1477BC, 4, 6},
    {0xC3180, 0x1477A4, 4, 7},  {0xC3197, 0x14778C, 4, 8},  {0xC31AE, 0x147774, 4, 9},
    {0xC31C5, 0x14775C, 2, 1},  {0xC31DC, 0x147744, 2, 2},  {0xC31F3, 0x14772C, 2, 3},
    {0xC320A, 0x1476E4, 2, 6},  {0xC3221, 0x1476B4, 2, 8},  {0xC3238, 0x147684, 2, 10},
    {0xC324F, 0x147654, 2, 11}, {0xC3266, 0x14766C, 2, 12}, {0xC327D, 0x1475DC, 2, 17},
    {0xC3294, 0x1475F4, 2, 16}, {0xC32AB, 0x14763C, 2, 13}, {0xC32C2, 0x14760C, 2, 14},
    {0xC32D9, 0x14769C, 2, 9},  {0xC32F0, 0x147624, 2, 15}, {0xC3307, 0x1476CC, 2, 7},
    {0xC331E, 0x147714, 2, 4},  {0xC3335, 0x1476FC, 2, 5},
};
constexpr uint32_t kBankBodyAddresses[] = {
    0xC30B6, 0xC30C1, 0xC30F0, 0xC3102, 0xC3116, 0xC312A, 0xC313E, 0xC3152, 0xC3169, 0xC3180,
    0xC3197, 0xC31AE, 0xC31C5, 0xC31DC, 0xC31F3, 0xC320A, 0xC3221, 0xC3238, 0xC324F, 0xC3266,
    0xC327D, 0xC3294, 0xC32AB, 0xC32C2, 0xC32D9, 0xC32F0, 0xC3307, 0xC331E, 0xC3335};
// This checks the lengths only. LoadBank finds a position in the address list and uses it to index
// kBanks, so the order must agree too.
static_assert(std::size(kBanks) == std::size(kBankBodyAddresses));
constexpr guest::JumpTable kBankTable{"sound test banks", 0xC39E4, kBankBodyAddresses};

constexpr uint32_t kLineBodies[] = {0xC357F, 0xC359A, 0xC35B5, 0xC35D0, 0xC35EB, 0xC3606,
                                    0xC363E, 0xC3650, 0xC3891, 0xC38B2, 0xC38D3, 0xC3952,
                                    0xC396D, 0xC3988, 0xC399E, 0xC39A3};
enum Line {
  kOptionLine,
  kStreamLine,
  kEffectsLine,
  kOnOffLine,
  kTrackLine,
  kMusicLine,
  kPlaceholderLine,
  kBankLine,
  kEntryLine,
  kEntryLine2,
  kEnvironmentLine,
  kEnvironmentALine,
  kEnvironmentBLine,
  kMirroredLine,
  kNoLine,
  kNoLineOne
};
constexpr guest::JumpTable kLineTable{"sound test lines", 0xC3A60, kLineBodies};
// The base is set so that the code itself is the offset: 257 reads 0xC3AA0, right after the
// sixteen four-byte entries at 0xC3A60, and 511 reads 0xC3B9E. Code 256 would read inside the jump
// table, so 000C2EE0 handles it before DrawLine.
constexpr uint32_t kLineBytes = 0xC399F;  // + code
constexpr uint32_t kFirstLineCode = 256, kLastLineCode = 511;

// The bank names' texts (0x14A0B8 down to 0x149F5C, 12 bytes apart) and the
// environment modes' texts, chosen through tables of their own.
constexpr guest::JumpTable kBankNameTable =
    guest::JumpTable::Ranked("sound test bank names", 0xC3BA0, 31, 0xC3650, 0xC3891);
constexpr uint32_t kBankNameTexts = 0x14A0B8, kBankNameTextStep = 12, kBankNameTextCount = 30;
constexpr guest::JumpTable kEnvironmentNameTable =
    guest::JumpTable::Ranked("sound test environment names", 0xC3C1C, 5, 0xC38D3, 0xC3952);
constexpr uint32_t kEnvironmentTexts[] = {0x1436BC, 0x149F10, 0x149F08, 0x149F00, 0x149EF8};

guest::Ref<int16_t> Field(uint32_t record, uint32_t offset) {
  return guest::At<int16_t>(record + offset);
}
int32_t State(uint32_t record) {
  return static_cast<int32_t>(guest::Read32(record + kState));
}
uint32_t Value(uint32_t record, uint32_t offset) {
  return static_cast<uint32_t>(static_cast<int32_t>(Field(record, offset)));
}

// The stepper gets the field's address and changes it in place. Callers that drive a sound setting
// apply it only on a true result.
bool Stepped(X86Context& ctx, uint32_t record, uint32_t offset, int32_t minimum, int32_t maximum,
             uint32_t flags) {
  return guest::Call(ctx, sub_0007A610,
                     {record + offset, static_cast<uint32_t>(minimum),
                      static_cast<uint32_t>(maximum), flags}) != 0;
}

void Effect(X86Context& ctx, uint32_t id, uint32_t parameter, uint32_t third = 0) {
  guest::Call(ctx, sub_000C2CF0, {id, parameter, third, 0});
}

void Print(X86Context& ctx, std::initializer_list<uint32_t> args) {
  guest::Call(ctx, sub_00075ED0, args);
}

// True when at least one bit of the mask is set: with kConfirmButtons, 0x110, either 0x10 or 0x100
// is enough.
bool Pressed(uint32_t word, uint32_t buttons) {
  return (guest::Read32(word) & buttons) != 0;
}

// Releases every bank this screen loaded, newest first.
void ReleaseBanks(X86Context& ctx, uint32_t record) {
  // Each release is matched by one count, so calling this with no bank loaded does nothing; both
  // LoadBank and Leave rely on that.
  while (Field(record, kBanksLoaded) > 0) {
    guest::Call(ctx, sub_000C1FC0);
    Field(record, kBanksLoaded) -= 1;
  }
}

// The old bank goes before the new one comes, so kBanksLoaded never rises above 1. The first body
// leaves it at 0 with kind 0.
void LoadBank(X86Context& ctx, uint32_t record) {
  ReleaseBanks(ctx, record);
  const int c = kBankTable.CaseOrTrap(ctx, Value(record, kBankSelector));
  const BankBody& bank = kBanks[c];
  if (bank.name == 0) {
    Field(record, kBankKind) = 0;
    return;
  }
  const uint32_t handle = guest::Call(ctx, sub_00077A50, {bank.name, 0});
  const uint32_t kind = guest::Call(ctx, sub_000C1F50, {bank.number, bank.kind, 0});
  Field(record, kBanksLoaded) += 1;
  // The kind kept is what 000C1F50 returns, not bank.kind, and EntryCode builds its codes from it.
  Field(record, kBankKind) = static_cast<int16_t>(kind);
  guest::Call(ctx, sub_00077DE0, {handle});
}

// The four values go together, so stepping one sends the others again. No item steps
// kPresetFourth: it keeps the 64 from set-up.
void Preset(X86Context& ctx, uint32_t record) {
  guest::Call(ctx, sub_000C1890,
              {Value(record, kEnvironment), Value(record, kEnvironmentA),
               Value(record, kEnvironmentB), Value(record, kPresetFourth)});
}

// The kind sits above the low byte: kind 2 with entry 5 gives 2 * 256 + 5 = 517. The entry is
// stepped within 0 to 255, so it does not carry into the kind.
uint32_t EntryCode(uint32_t record) {
  return Value(record, kBankKind) * 256 + Value(record, kEntry);
}

void RunItem(X86Context& ctx, uint32_t record, uint32_t code) {
  switch (kItemTable.CaseOrTrap(ctx, code - 1)) {
    case kStreamVolumeItem:
      if (Stepped(ctx, record, kStreamPercent, 0, 100, 1)) {
        guest::Call(ctx, sub_000C1A30, {Value(record, kStreamPercent)});
      }
      break;
    case kEffectsVolumeItem:
      if (Stepped(ctx, record, kEffectsPercent, 0, 100, 1)) {
        guest::Call(ctx, sub_000C1AB0, {Value(record, kEffectsPercent)});
      }
      break;
    case kOnOffItem:
      if (Stepped(ctx, record, kOnOff, 0, 1, 1)) {
        guest::Call(ctx, sub_0005A1F0, {Value(record, kOnOff)});
      }
      break;
    case kTrackItem:
      // The result is ignored because stepping only chooses a track; the confirm press below sends
      // it.
      Stepped(ctx, record, kTrack, 0, 255, 1);
      if (Pressed(kPadPressed, kConfirmButtons)) {
        Effect(ctx, 0x203, Value(record, kTrack));
        Effect(ctx, 0x200, Value(record, kTrack));
        Field(record, kMusicState) = 0;
      }
      if (Pressed(kPadPressed, kCancelButtons)) {
        guest::Call(ctx, sub_000C20B0);
        Field(record, kMusicState) = 0;
      }
      break;
    case kMusicToggleItem:
      if (Pressed(kPadPressed, kConfirmButtons)) {
        // Only 0 turns into 1; whatever else is there goes back to 0. Confirm and cancel on the
        // track item also reset it.
        Field(record, kMusicState) = Field(record, kMusicState) == 0 ? 1 : 0;
        guest::Call(ctx, sub_000C20E0, {0});
      }
      break;
    case kPlaceholderItem:
      if (Pressed(kPadPressed, kConfirmButtons)) guest::Call(ctx, sub_000C20E0, {0});
      break;
    case kBankItem:
      // Stepping moves the selector alone. Until a confirm press loads the choice, kBankKind and
      // the entry codes still belong to the bank loaded before.
      Stepped(ctx, record, kBankSelector, 0, 30, 0);
      if (Pressed(kPadPressed, kConfirmButtons)) LoadBank(ctx, record);
      break;
    case kEntryItem:
      Stepped(ctx, record, kEntry, 0, 255, 0);
      // This reads the repeat word, unlike the cancel test, so 0x308 can go out again while a
      // button stays down.
      if (Pressed(kPadHeld, kConfirmButtons)) Effect(ctx, 0x308, EntryCode(record), kFullVolume);
      if (Pressed(kPadPressed, kCancelButtons)) {
        Effect(ctx, 0x303, EntryCode(record), kFullVolume);
      }
      break;
    case kEntryItem2:
      Stepped(ctx, record, kEntry, 0, 255, 0);
      // Here the press sends 0x306 and the release 0x307. Cancel passes 0xFFFFFFFF in place of an
      // entry code. Both entry items share kEntry, so stepping one moves the other.
      if (Pressed(kPadPressed, kConfirmButtons)) {
        Effect(ctx, 0x306, EntryCode(record), kFullVolume);
      }
      if (Pressed(kPadThird, kConfirmButtons)) Effect(ctx, 0x307, EntryCode(record), kFullVolume);
      if (Pressed(kPadPressed, kCancelButtons)) Effect(ctx, 0x303, 0xFFFFFFFF, kFullVolume);
      break;
    case kEnvironmentItem:
      if (Stepped(ctx, record, kEnvironment, 0, 4, 1)) Preset(ctx, record);
      break;
    case kEnvironmentAItem:
      if (Stepped(ctx, record, kEnvironmentA, 0, 127, 1)) Preset(ctx, record);
      break;
    case kEnvironmentBItem:
      if (Stepped(ctx, record, kEnvironmentB, 0, 127, 1)) Preset(ctx, record);
      break;
    case kMirroredItem:
      if (Stepped(ctx, record, kMirrored, 0, 200, 1)) {
        // Written at once, unlike the volume option words, which wait for Leave.
        guest::Write32(kMirroredWord, Value(record, kMirrored));
      }
      break;
    default:
      break;
  }
}

// One line of the screen; 1 for the line code that draws nothing and says so.
uint32_t DrawLine(X86Context& ctx, uint32_t record, uint32_t code) {
  // Two lookups: the byte for this code picks a jump table entry, and that entry's body gives the
  // Line value.
  switch (kLineTable.CaseOrTrap(ctx, guest::ByteTableEntry(kLineBytes, code))) {
    case kOptionLine:
      Print(ctx, {0x14A140, Value(record, kOption)});
      break;
    case kStreamLine:
      Print(ctx, {0x14A130, Value(record, kStreamPercent)});
      break;
    case kEffectsLine:
      Print(ctx, {0x14A120, Value(record, kEffectsPercent)});
      break;
    case kOnOffLine:
      Print(ctx, {0x14A110, Value(record, kOnOff)});
      break;
    case kTrackLine:
      Print(ctx, {0x14A0FC, Value(record, kTrack)});
      break;
    case kMusicLine:
      if (Field(record, kMusicState) == 0) Print(ctx, {0x14A0E0});
      if (Field(record, kMusicState) == 1) Print(ctx, {0x14A0EC});
      break;
    case kPlaceholderLine:
      Print(ctx, {0x14A0D0});
      break;
    case kBankLine: {
      Print(ctx, {0x14A0C4});
      const int text = kBankNameTable.CaseOrTrap(ctx, Value(record, kBankSelector));
      // Case 1 prints the text at 0x14A0B8 - 12 = 0x14A0AC. A case of 30 has no text, so only the
      // label above appears.
      if (text < static_cast<int>(kBankNameTextCount)) {
        Print(ctx, {kBankNameTexts - kBankNameTextStep * static_cast<uint32_t>(text)});
      }
      break;
    }
    case kEntryLine:
      Print(ctx,
            {0x149F40, Value(record, kBankKind), Value(record, kEntry), Value(record, kEntry)});
      break;
    case kEntryLine2:
      Print(ctx,
            {0x149F24, Value(record, kBankKind), Value(record, kEntry), Value(record, kEntry)});
      break;
    case kEnvironmentLine: {
      Print(ctx, {0x149F18});
      const int text = kEnvironmentNameTable.CaseOrTrap(ctx, Value(record, kEnvironment));
      Print(ctx, {kEnvironmentTexts[text]});
      break;
    }
    case kEnvironmentALine:
      Print(ctx, {0x149EE8, Value(record, kEnvironmentA)});
      break;
    case kEnvironmentBLine:
      Print(ctx, {0x149ED8, Value(record, kEnvironmentB)});
      break;
    case kMirroredLine:
      Print(ctx, {0x149EC8, Value(record, kMirrored)});
      break;
    case kNoLineOne:
      return 1;
    default:
      break;
  }
  return 0;
}

void Answer(X86Context& ctx, uint32_t value) {
  ctx.eax = value;
  guest::Return(ctx);
}

// The leaving steps from the bank release on: banks back, the volumes and
// the option into the options, and the main loop told to leave.
void Leave(X86Context& ctx, uint32_t record) {
  ReleaseBanks(ctx, record);
  guest::Write16(kOptionWord, static_cast<uint16_t>(Field(record, kOption)));
  guest::Write16(kStreamOptionWord, static_cast<uint16_t>(Field(record, kStreamPercent)));
  guest::Write16(kEffectsOptionWord, static_cast<uint16_t>(Field(record, kEffectsPercent)));
  guest::Write32(record + kState, static_cast<uint32_t>(kDone));
  // Read as signed this is -1, which ends ScreenLoop; kDone keeps the step idle for passes left in
  // the same frame.
  guest::Write32(kLeaveWord, 0xFFFFFFFF);
  guest::Write32(kPageWord, guest::Read32(record + kPage));
}

}  // namespace

GUEST_FUNCTION(000C3C30) {
  const uint32_t record = guest::Arg(ctx, 0);
  if (guest::Arg(ctx, 1) != 0) return Answer(ctx, 0);
  switch (State(record)) {
    case kSetUp:
      guest::Write32(record + kPage, 0);
      guest::Call(ctx, sub_000C20B0);
      guest::Call(ctx, sub_0007A450, {record, kItemProcedure, kItems});
      for (uint32_t offset : {kEnvironmentA, kEnvironmentB, kPresetFourth}) {
        Field(record, offset) = 64;
      }
      // kBanksLoaded has to start at 0, or the first ReleaseBanks would release banks this screen
      // never loaded.
      for (uint32_t offset : {kOnOff, kMusicState, kBankSelector, kEntry, kEnvironment, kTrack,
                              kCleared54, kCleared56, kBankKind, kBanksLoaded}) {
        Field(record, offset) = 0;
      }
      Field(record, kOption) = static_cast<int16_t>(guest::Read16(kOptionWord));
      Field(record, kStreamPercent) = static_cast<int16_t>(guest::Read16(kStreamOptionWord));
      Field(record, kEffectsPercent) = static_cast<int16_t>(guest::Read16(kEffectsOptionWord));
      Field(record, kMirrored) = static_cast<int16_t>(guest::Read32(kMirroredWord));
      guest::Write32(record + kState, kRunning);
      break;
    case kRunning:
      if (Pressed(kPadPressed, kBackButton)) {
        Effect(ctx, kMenuSound, kMenuSoundParameter, kFullVolume);
        guest::Write32(record + kState, kLeaving);
        guest::Write32(record + kPage, 0);
      }
      // The menu still runs on the pass that marks kLeaving; the leaving work waits for the next
      // step.
      guest::Call(ctx, sub_0007AA00, {record});
      break;
    case kLeaving:
      guest::Call(ctx, sub_000C1880);
      Leave(ctx, record);
      break;
    default:
      break;
  }
  Answer(ctx, 0);
}

// Enters the leaving case after its 000C1880 call, so a caller here skips that call and the state
// check.
GUEST_FUNCTION(000C3C6A) {
  Leave(ctx, guest::Arg(ctx, 0));
  Answer(ctx, 0);
}

// Codes are cut to 16 signed bits, then split: 1 to 14 run an item, 256 prints a fixed text, 257
// to 511 draw a line. The rest, such as 15 or -1, answer 1.
GUEST_FUNCTION(000C2EE0) {
  const uint32_t record = guest::Arg(ctx, 0);
  const int16_t code = static_cast<int16_t>(guest::Arg(ctx, 1));
  if (code >= 1 && code <= static_cast<int16_t>(kItems)) {
    RunItem(ctx, record, static_cast<uint32_t>(code));
    return Answer(ctx, 0);
  }
  if (code == static_cast<int16_t>(kFirstLineCode)) {
    Print(ctx, {0x14A150});
    return Answer(ctx, 0);
  }
  if (code > static_cast<int16_t>(kFirstLineCode) && code <= static_cast<int16_t>(kLastLineCode)) {
    return Answer(ctx, DrawLine(ctx, record, static_cast<uint32_t>(code)));
  }
  Answer(ctx, 1);
}
