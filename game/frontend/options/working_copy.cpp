// The options working copy: the options screen edits these words and moves
// them to and from their homes (GameOptions B, the PortConfig button records,
// the set-up block's option switch) one part at a time. A part number is the
// page number of the options screen; its load, store and reset bodies are
// picked through tables of the game image.
//
// Saved options come back from a memory card unchecked, yet the pages use
// some words as table indexes: a loaded word outside its stepper bounds
// takes the bounds' low value, so a damaged save can only show a wrong
// option, never read past a text table.
#include <atomic>
#include <iterator>

#include "game/frontend/options/option_pages.h"
#include "game/frontend/options/option_records.h"
#include "game/match_setup/setup_block.h"
#include "game/sound/sound_layer.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/image_table.h"

using namespace frontend::options;
namespace ms = match_setup;

namespace {

constexpr uint32_t kB = ms::kOptionsB;
constexpr uint32_t kPorts = 4;
constexpr uint32_t kPortConfigs = ms::save::kButtonRecords, kPortConfigBytes = 16;
constexpr uint32_t kUnlockWordB = 40, kChoiceBitsB = 84, kEnableBitsB = 36, kSaveOnLeaveB = 28;
constexpr uint32_t kPlainB = 4, kLevelB = 48, kRoundsB = 52, kWord54B = 54, kWord58B = 58,
                   kFlagB = 60, kClearedB = 6;
constexpr uint32_t kVibrationB = 72;

constexpr uint32_t kValueBodies[] = {0x7DC53, 0x7DC71};
constexpr guest::JumpTable kValues =
    guest::JumpTable::Ranked("button values", 0x7DC7C, 7, kValueBodies[0], kValueBodies[1] + 1);

constexpr uint32_t kLoadBodies[] = {0x7DCB1, 0x7DD1F, 0x7DDB5, 0x7DE16,
                                    0x7DE77, 0x7DFF8, 0x7DE88, 0x7DE94};
constexpr guest::JumpTable kLoads{"option part loads", 0x7DFFC, kLoadBodies};
constexpr uint32_t kStoreBodies[] = {0x7E031, 0x7E0A7, 0x7E30D, 0x7E42C, 0x7E335, 0x7E344};
constexpr guest::JumpTable kStores{"option part stores", 0x7E430, kStoreBodies};
constexpr uint32_t kResetBodies[] = {0x7EE51, 0x7EE90, 0x7EEE7, 0x7EF62, 0x7EF76, 0x7EFBC, 0x7EF82};
constexpr guest::JumpTable kResets{"option part resets", 0x7EFC0, kResetBodies};
constexpr uint32_t kParts = 9;

// Working +0 pairs with PortConfig +2 and +2 with +0; the rest in order.
constexpr uint32_t PairedSlot(uint32_t slot) {
  return slot < 2 ? 1 - slot : slot;
}

int32_t B16(uint32_t offset) {
  return Word16(kB + offset);
}
void SetB16(uint32_t offset, int32_t value) {
  SetWord16(kB + offset, value);
}

uint16_t Convert(X86Context& ctx, uint32_t value, uint32_t to_value) {
  return static_cast<uint16_t>(
      guest::Call(ctx, sub_0007DBF0, {},
                  {.eax = static_cast<uint32_t>(static_cast<int16_t>(value)), .ecx = to_value}));
}

// Bound pairs of the value stepper: low at +4 item, high (exclusive) at +2.
struct Bounded {
  uint32_t word, bounds, item;
};

void KeepInBounds(const Bounded& b) {
  static std::atomic<uint32_t> s_logged{0};
  const int32_t low = guest::Read16(b.bounds + 4 * b.item);
  const int32_t high = guest::Read16(b.bounds + 4 * b.item + 2);
  const int32_t v = Word16(b.word);
  if (v >= low && v < high) return;
  if (logx::FirstFew(s_logged, 1))
    logx::Write(logx::kError, "options: saved value %d at %06X outside %d..%d, using %d", v, b.word,
                low, high - 1, low);
  SetWord16(b.word, low);
}

constexpr uint32_t kGeneralBounds = 0x1461BC, kButtonBounds = 0x1461DC, kLeaveBounds = 0x146220;
constexpr Bounded kGeneralItems[] = {{work::kGeneral, kGeneralBounds, 1},
                                     {work::kLevelPair, kGeneralBounds, 2},
                                     {work::kGeneral54, kGeneralBounds, 3},
                                     {work::kLevelSecond, kGeneralBounds, 4},
                                     {work::kRoundsFlag, kGeneralBounds, 5}};
constexpr uint32_t kVibrationItem = 10;

void LoadGeneral() {
  SetWord16(work::kGeneral, B16(kPlainB));
  guest::Write32(work::kLevelPair, guest::Read32(kB + kLevelB));
  SetWord16(work::kRoundsFlag, B16(kRoundsB) != 3);
  SetWord16(work::kGeneral54, B16(kWord54B));
  SetWord16(work::kGeneral58, B16(kWord58B));
  SetWord16(work::kFlag128, B16(kFlagB) == 128);
  for (const Bounded& b : kGeneralItems) KeepInBounds(b);
}

void LoadButtons(X86Context& ctx) {
  for (uint32_t p = 0; p < kPorts; ++p) {
    for (uint32_t s = 0; s < work::kButtonSlots; ++s) {
      const uint16_t value = guest::Read16(kPortConfigs + kPortConfigBytes * p + 2 * s);
      guest::Write16(work::Button(p, PairedSlot(s)), Convert(ctx, value, 0));
    }
    const uint32_t vibration = work::Button(p, 0) + work::kVibration;
    SetWord16(vibration, B16(kVibrationB + 2 * p));
    KeepInBounds({vibration, kButtonBounds, kVibrationItem});
  }
}

void LoadSound() {
  SetWord16(work::kVolumeA, B16(ms::options_b::kVolumeA));
  SetWord16(work::kVolumeB, B16(ms::options_b::kVolumeB));
  guest::Write32(kPreviousVolumeA, static_cast<uint32_t>(B16(ms::options_b::kVolumeA)));
  guest::Write32(kPreviousVolumeB, static_cast<uint32_t>(B16(ms::options_b::kVolumeB)));
  SetWord16(work::kSoundSpare, 0);
  for (uint32_t a = work::kSoundShown1; a <= work::kBankCount; a += 2) SetWord16(a, 0);
}

void LoadRecords() {
  SetWord16(work::kRecordsView, 1);
  SetWord16(work::kSubject, 1);
  const uint8_t bits = guest::Read8(kB + kEnableBitsB);
  int32_t rows = 13;
  for (uint32_t b = 0; b < 5; ++b) rows += (bits >> b) & 1;
  SetWord16(work::kRowCount, rows);
}

void LoadSaveOnLeave() {
  SetWord16(work::kSaveOnLeave, B16(kSaveOnLeaveB));
  KeepInBounds({work::kSaveOnLeave, kLeaveBounds, 1});
}

// 1, 2 or 3 for the first set bit of a three-bit group, else 0.
int32_t Choice(uint32_t bits, uint32_t first, uint32_t width) {
  for (uint32_t i = 0; i < width; ++i)
    if (bits & (1u << (first + i))) return static_cast<int32_t>(i + 1);
  return 0;
}

struct ChoiceField {
  uint32_t first, width;
};
constexpr ChoiceField kChoiceFields[work::kChoiceWords] = {{0, 3}, {3, 3},  {6, 2}, {8, 1},
                                                           {9, 1}, {10, 1}, {11, 3}};

void LoadUnlocks() {
  const uint32_t m = guest::Read32(kB + kUnlockWordB);
  auto any = [m](uint32_t mask) { return (m & mask) != 0 ? 1 : 0; };
  int32_t rows = 4 + any(0x38) - (any(0x7) ^ 1) + any(0xC0) + any(0x100);
  if (any(0x3E00)) rows += 2 * any(0x200) + any(0x400) + any(0x3800);
  SetWord16(work::kUnlockRows, rows);
  SetWord16(work::kOptionSwitch, static_cast<int32_t>(guest::Read32(ms::kOptionSwitch)));
  const uint32_t bits = guest::Read32(kB + kChoiceBitsB);
  for (uint32_t w = 0; w < work::kChoiceWords; ++w)
    SetWord16(work::kChoices + 2 * w, Choice(bits, kChoiceFields[w].first, kChoiceFields[w].width));
}

void StoreGeneral() {
  SetB16(kPlainB, Word16(work::kGeneral));
  guest::Write32(kB + kLevelB, guest::Read32(work::kLevelPair));
  SetB16(kRoundsB, Word16(work::kRoundsFlag) != 0 ? 5 : 3);
  SetB16(kWord54B, Word16(work::kGeneral54));
  SetB16(kWord58B, Word16(work::kGeneral58));
  SetB16(kFlagB, Word16(work::kFlag128) == 1 ? 128 : 0);
}

void StoreButtons(X86Context& ctx) {
  for (uint32_t p = 0; p < kPorts; ++p) {
    for (uint32_t s = 0; s < work::kButtonSlots; ++s) {
      const uint16_t index = guest::Read16(work::Button(p, PairedSlot(s)));
      guest::Write16(kPortConfigs + kPortConfigBytes * p + 2 * s, Convert(ctx, index, 1));
    }
    SetB16(kVibrationB + 2 * p, Word16(work::Button(p, 0) + work::kVibration));
  }
}

void StoreSound() {
  guest::Write32(kB + ms::options_b::kVolumeB, guest::Read32(work::kVolumeB));
  SetB16(kClearedB, 0);
}

void StoreUnlocks() {
  guest::Write32(ms::kOptionSwitch, static_cast<uint32_t>(Word16(work::kOptionSwitch)));
  uint32_t bits = guest::Read32(kB + kChoiceBitsB) & ~0x3FFFu;
  for (uint32_t w = 0; w < work::kChoiceWords; ++w) {
    const ChoiceField& f = kChoiceFields[w];
    const int32_t v = Word16(work::kChoices + 2 * w);
    if (v >= 1 && v <= static_cast<int32_t>(f.width)) bits |= 1u << (f.first + v - 1);
  }
  guest::Write32(kB + kChoiceBitsB, bits);
}

void ResetGeneral() {
  constexpr int32_t kDefaults[] = {3, 3, 2, 0, 2, 1, 1};
  for (uint32_t i = 0; i < std::size(kDefaults); ++i)
    SetWord16(work::kGeneral + 2 * i, kDefaults[i]);
}

void ResetButtons(X86Context& ctx) {
  constexpr int32_t kDefaults[] = {1, 2, 0, 3, 4, 5, 6, 7, 0};
  for (uint32_t i = 0; i < std::size(kDefaults); ++i)
    SetWord16(work::Button(ctx.ecx, 0) + 2 * i, kDefaults[i]);
  ctx.ecx = 0;
}

void ResetSound(X86Context& ctx) {
  SetWord16(work::kSoundSpare, 0);
  SetWord16(work::kVolumeB, 100);
  SetWord16(work::kVolumeA, 100);
  for (uint32_t a = work::kSoundShown1; a < work::kBankCount; a += 2) SetWord16(a, 0);
  while (Word16(work::kBankCount) != 0) {
    guest::Call(ctx, sub_000C1FC0);
    SetWord16(work::kBankCount, Word16(work::kBankCount) - 1);
  }
  guest::Call(ctx, sub_000C1A30, {static_cast<uint32_t>(Word16(work::kVolumeA))});
  guest::Call(ctx, sub_000C1AB0, {static_cast<uint32_t>(Word16(work::kVolumeB))});
}

// Runs `part`'s body from `table` (the routine's own stack; ret to its caller)
// and reports whether the caller should go on to return.
template <typename Body>
bool Dispatch(X86Context& ctx, const guest::JumpTable& table, Body body) {
  const uint32_t part = ctx.eax;
  if (part == 0 || part > kParts) return true;
  const int c = table.Case(part - 1);
  if (c == guest::JumpTable::kUnknown) {
    table.Jump(ctx, part - 1);
    return false;
  }
  body(c);
  return true;
}

// From button byte offset `offset` on, then the save-on-leave word.
bool ButtonsOrLeaveDiffer(uint32_t offset) {
  for (uint32_t a = work::kButtons + offset; a < work::kButtonsEnd; a += 2)
    if (guest::Read16(a) != guest::Read16(a - work::kButtons + snapshot::kButtons)) return true;
  return guest::Read16(work::kSaveOnLeave) !=
         guest::Read16(work::kSaveOnLeave + snapshot::kScalarOffset);
}

}  // namespace

// ax = value or index, ecx = 0 value to index, else index to value -> ax.
GUEST_FUNCTION(0007DBF0) {
  const uint16_t in = static_cast<uint16_t>(ctx.eax);
  if (ctx.ecx == 0) {
    uint16_t index = kNoButton;
    for (uint16_t i = 0; i < std::size(kButtonValues); ++i)
      if (kButtonValues[i] == in) index = i;
    ctx.eax = index;
    return guest::Return(ctx);
  }
  if (in > 6) {
    ctx.eax = 0;
    return guest::Return(ctx);
  }
  const int c = kValues.Case(in);
  if (c == guest::JumpTable::kUnknown) return kValues.Jump(ctx, in);
  ctx.eax = kButtonValues[c];
  guest::Return(ctx);
}

// eax = part 1..9: its words from their homes into the working copy.
GUEST_FUNCTION(0007DCA0) {
  const bool done = Dispatch(ctx, kLoads, [&](int c) {
    switch (c) {
      case 0:
        return LoadGeneral();
      case 1:
        return LoadButtons(ctx);
      case 2:
        return LoadSound();
      case 3:
        return LoadRecords();
      case 4:
        return LoadSaveOnLeave();
      case 6:
        return SetWord16(work::kPage8Value, 0);
      case 7:
        return LoadUnlocks();
      default:
        return;
    }
  });
  if (!done) return;
  ctx.eax = 0;
  guest::Return(ctx);
}

// eax = part 1..9: its words back to their homes.
GUEST_FUNCTION(0007E020) {
  const bool done = Dispatch(ctx, kStores, [&](int c) {
    switch (c) {
      case 0:
        return StoreGeneral();
      case 1:
        return StoreButtons(ctx);
      case 2:
        return StoreSound();
      case 4:
        return SetB16(kSaveOnLeaveB, Word16(work::kSaveOnLeave));
      case 5:
        return StoreUnlocks();
      default:
        return;
    }
  });
  if (!done) return;
  ctx.eax = 0;
  guest::Return(ctx);
}

// eax = part 1..9, ecx = port for part 2: the part's defaults.
GUEST_FUNCTION(0007EE40) {
  const bool done = Dispatch(ctx, kResets, [&](int c) {
    switch (c) {
      case 0:
        return ResetGeneral();
      case 1:
        return ResetButtons(ctx);
      case 2:
        return ResetSound(ctx);
      case 3:
        SetWord16(work::kRecordsView, 1);
        return SetWord16(work::kSubject, 1);
      case 4:
        return SetWord16(work::kSaveOnLeave, 0);
      case 6:
        for (uint32_t a = work::kOptionSwitch; a <= work::kChoices + 12; a += 2) SetWord16(a, 0);
        return;
      default:
        return;
    }
  });
  if (!done) return;
  ctx.eax = 0;
  guest::Return(ctx);
}

// Loads every stored part and takes the snapshot the compare looks at.
GUEST_FUNCTION(0007EFF0) {
  guest::Call(ctx, sub_0007DCA0, {}, {.eax = 1});
  guest::Call(ctx, sub_0007DCA0, {}, {.eax = 2});
  LoadSound();
  LoadRecords();
  LoadSaveOnLeave();
  for (uint32_t a = work::kGeneral; a < work::kScalarsEnd; a += 2)
    guest::Write16(a + snapshot::kScalarOffset, guest::Read16(a));
  for (uint32_t a = work::kButtons; a < work::kButtonsEnd; a += 2)
    guest::Write16(a - work::kButtons + snapshot::kButtons, guest::Read16(a));
  ctx.eax = 0;
  guest::Return(ctx);
}

// -> 1 when a saved option differs from the snapshot.
GUEST_FUNCTION(0007F1D0) {
  constexpr uint32_t kFirst[] = {work::kGeneral,    work::kLevelPair, work::kLevelSecond,
                                 work::kRoundsFlag, work::kGeneral54, work::kVolumeA,
                                 work::kVolumeB};
  ctx.eax = 0;
  for (uint32_t a : kFirst)
    if (guest::Read16(a) != guest::Read16(a + snapshot::kScalarOffset)) ctx.eax = 1;
  if (ctx.eax == 0) ctx.eax = ButtonsOrLeaveDiffer(0) ? 1 : 0;
  guest::Return(ctx);
}

// The compare entered in its button loop: eax = byte offset reached.
GUEST_FUNCTION(0007F247) {
  ctx.eax = ButtonsOrLeaveDiffer(ctx.eax) ? 1 : 0;
  guest::Return(ctx);
}
