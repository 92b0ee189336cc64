// The current stage of a run: publishing the deciding port's entry, the
// level word derived from it, advancing at the end of a match, and the
// selection step that sets a confirming port's variant bits and, in mode 2,
// rebuilds its sequence from the code it chose.
//
// Without a deciding port (neither port 0 nor 1 in state 2) nothing is made
// current and the opponent resolution is not run: there is no entry to
// publish.
//
// Second entry 0x5CE1A, the second-code loop of case 0x5CE3B: the guest
// stack as the selection step found it (return address, P, v), ebx = the
// entry index to go on from; it fills the rest of the list, closes it as
// that case does and makes the deciding port's entry current.
#include "game/match_setup/neighbours.h"
#include "game/match_setup/stage_sequences.h"
#include "runtime/cpu/dispatch.h"
#include "runtime/cpu/image_table.h"

using namespace match_setup;

namespace {

constexpr int32_t kLevelMode = 5, kRebuildMode = 2, kGroupMode = 9;
constexpr int32_t kAlwaysHighMode = 7, kNoVariantModes[] = {4, 7};
constexpr int32_t kLevelPerStage = 12, kMaxLevel = 255;
constexpr int32_t kKeepBelow = 50, kAbove = 31;
constexpr uint32_t kHeldA = 0x4000, kHeldB = 0x8000;

// The late route of mode 2: at the fourth stage a port that played four
// matches and won its first meets a different fifth stage.
constexpr int32_t kLateRouteStage = 3, kLateRouteEntry = 4, kLateRouteCode = 9;
constexpr int32_t kLateRouteLevel = 16;
constexpr uint8_t kLateRouteBit = 0x08;
constexpr uint32_t kRouteMatches = 80;  // PortRecord result word
constexpr int32_t kLateRouteMatches = 3;

uint32_t CurrentEntry() {
  return guest::Read32(kStageEntry);
}
int32_t EntryLevel() {
  const uint32_t e = CurrentEntry();
  return e != 0 ? Half(e + entry::kLevel) : 0;
}

// Publishes the record's entry (its progress wraps over the length).
void Publish(X86Context& ctx, uint32_t record, uint32_t routine) {
  const int32_t progress = Half(record + port::kSelection);
  SetWord(kStageCounter, progress);
  const int32_t n = Word(kSelectionModulus);
  if (n == 0) x86_trap(ctx, routine, "divide error");
  const uint32_t e = SequenceEntry(record, progress % n);
  guest::Write32(kStageEntry, e);
  SetWord(kSceneSelection, Half(e + entry::kFirstCode));
  SetWord(kOpponentIdentity, Half(e + entry::kSecondCode));
}

// Publishes the entry and resolves the opponent against it.
void MakeCurrent(X86Context& ctx, uint32_t record, uint32_t value, uint32_t routine) {
  Publish(ctx, record, routine);
  guest::Call(ctx, sub_00040F40, {value});
}

void MakeDecidingCurrent(X86Context& ctx, uint32_t value, uint32_t divide_at) {
  if (const uint32_t record = DecidingRecord(); record != 0)
    MakeCurrent(ctx, record, value, divide_at);
}

void SetEntryFlags(uint32_t record, int32_t i, uint32_t set, uint32_t clear = 0) {
  const uint32_t e = SequenceEntry(record, i);
  guest::Write32(e, (guest::Read32(e) | set) & ~clear);
}
void SetFirst(uint32_t record, int32_t i, int32_t code) {
  SetHalf(SequenceEntry(record, i) + entry::kFirstCode, code);
}
void SetSecond(uint32_t record, int32_t i, int32_t code) {
  SetHalf(SequenceEntry(record, i) + entry::kSecondCode, code);
}
int16_t Element(uint32_t array, int32_t i) {
  return Half(array + 2 * static_cast<uint32_t>(i));
}

void VariantBits(uint32_t record) {
  const uint32_t h = PadWord(PortNumber(record), pad::kHeld);
  const uint32_t w = guest::Read32(record + port::kOptions);
  const bool on = Word(kOptionSwitch) != 0;
  if ((h & (kHeldA | kHeldB)) == 0) {
    uint32_t bits = w & 0xF;
    if (on) {
      const uint8_t d = guest::Read8(kDefaultVariants);
      if ((d & 1) != 0) bits |= 0x10;
      if ((d & 2) != 0) bits |= 0x20;
      if ((d & 4) != 0) bits |= 0x40;
    }
    guest::Write32(record + port::kOptions, bits);
    return;
  }
  if (!on) return;
  const uint8_t held = guest::Read8(kHeldVariants);
  uint32_t bits = w;
  if ((held & 1) != 0 && (h & kHeldA) != 0) bits = (w & 0xF) | 0x10;
  if ((held & 2) != 0 && (h & kHeldB) != 0) bits = (w & 0xF) | 0x20;
  if ((held & 4) != 0 && (h & kHeldA) != 0 && (h & kHeldB) != 0) bits = (w & 0xF) | 0x40;
  guest::Write32(record + port::kOptions, bits);
}

// First codes of the rebuild, by the chosen code.
constexpr uint32_t kFirstBodies[] = {0x5CA26, 0x5CA6A, 0x5CAAA, 0x5CAF7};
constexpr guest::JumpTable kFirstCases{"stage first codes", 0x5CF44, kFirstBodies};
constexpr uint32_t kFirstBytes = 0x5CF53;
// Second codes of the rebuild.
constexpr uint32_t kSecondBodies[] = {0x5CBEF, 0x5CC5D, 0x5CCCD, 0x5CD3D,
                                      0x5CDAD, 0x5CE06, 0x5CE3B, 0x5CE8A};
constexpr guest::JumpTable kSecondCases{"stage second codes", 0x5CF64, kSecondBodies};
constexpr uint32_t kSecondBytes = 0x5CF83;
constexpr int32_t kFirstCaseDefault = 3, kSecondCaseDefault = 7;
constexpr int32_t kCodedCases = 15;

// The 11-element arrays of the first four second-code cases and the last
// entry's code each gives.
constexpr uint32_t kElevenArrays[] = {0x14D684, 0x14D69C, 0x14D6B4, 0x14D6CC};
constexpr int32_t kElevenLast[] = {10, 17, 13, 6};
constexpr uint32_t kElevenCount = 11, kElevenSpare = 10;

// Second codes from 0x14D630 from entry `from` on, then the case's closing.
void SecondFromArray(uint32_t record, int c, int32_t from) {
  const int32_t n = Word(kSelectionModulus);
  for (int32_t i = from; i < n; ++i) SetSecond(record, i, Element(codes::kSecondA, i));
  switch (c) {
    case 4:
      SetSecond(record, n - 1, 4);
      SetEntryFlags(record, n - 2, 0, entry::kClosing);
      break;
    case 5:
    case 6:
      SetSecond(record, n - 2, 7);
      SetSecond(record, n - 1, 15);
      break;
    default:
      SetSecond(record, n - 2, 7);
      SetSecond(record, n - 1, 4);
      break;
  }
}

// The mode-2 rebuild; false when a table entry ran someone else's code in
// place of the rest of the routine.
bool Rebuild(X86Context& ctx, uint32_t record) {
  guest::Call(ctx, sub_0005C720, {codes::kFirstA, codes::kFirstACount});
  guest::Call(ctx, sub_0005C720, {codes::kFirstB, codes::kFirstBCount});
  const int32_t y = Half(record + port::kIdentity);
  const bool coded = y >= 1 && y <= kCodedCases;
  const int32_t n = Word(kSelectionModulus);

  int first = kFirstCaseDefault;
  if (coded) {
    const uint32_t index = guest::ByteTableEntry(kFirstBytes, static_cast<uint32_t>(y));
    first = kFirstCases.Case(index);
    if (first == guest::JumpTable::kUnknown) {
      kFirstCases.Jump(ctx, index);
      return false;
    }
  }
  for (int32_t i = 0; i < n; ++i) {
    const bool last = i == n - 1, before_last = i == n - 2;
    int32_t code = 0;
    switch (first) {
      case 0:
        code = last ? 8 : Element(codes::kFirstA, i);
        break;
      case 1:
        code = last ? 9 : Element(codes::kFirstB, i);
        break;
      case 2:
        code = last ? 10 : before_last ? 8 : Element(codes::kFirstA, i);
        break;
      default:
        code = last ? 9 : before_last ? 8 : Element(codes::kFirstA, i);
        break;
    }
    SetFirst(record, i, code);
  }

  guest::Call(ctx, sub_0005C720, {codes::kSecondA, codes::kSecondACount});
  SetEntryFlags(record, 0, entry::kFirst);
  SetWord(record + kSpareCode, Element(codes::kSecondA, codes::kSpareIndex));
  SetEntryFlags(record, n - 2, entry::kClosing);
  SetEntryFlags(record, n - 1, entry::kLastMarks);

  int second = kSecondCaseDefault;
  if (coded) {
    const uint32_t index = guest::ByteTableEntry(kSecondBytes, static_cast<uint32_t>(y));
    second = kSecondCases.Case(index);
    if (second == guest::JumpTable::kUnknown) {
      kSecondCases.Jump(ctx, index);
      return false;
    }
  }
  if (second < 4) {
    const uint32_t array = kElevenArrays[second];
    guest::Call(ctx, sub_0005C720, {array, kElevenCount});
    SetWord(record + kSpareCode, Element(array, kElevenSpare));
    for (int32_t i = 0; i < n; ++i) SetSecond(record, i, Element(array, i));
    SetSecond(record, n - 2, 7);
    SetSecond(record, n - 1, kElevenLast[second]);
  } else {
    SecondFromArray(record, second, 0);
  }
  return true;
}

}  // namespace

// (): makes the deciding port's entry current; the opponent resolution
// follows on the same stack.
GUEST_FUNCTION(0005C760) {
  const uint32_t record = DecidingRecord();
  if (record == 0) return guest::Return(ctx);
  Publish(ctx, record, 0x5C760);
  sub_00040F40(ctx, base);
}

// () -> the level before clamping (0 when negative); the stored word is
// clamped to 0..255.
GUEST_FUNCTION(0005C7D0) {
  const int32_t value =
      Word(kMode) == kLevelMode ? kLevelPerStage * Word(kStageCounter) : EntryLevel();
  SetWord(kDifficulty, value < 0 ? 0 : value > kMaxLevel ? kMaxLevel : value);
  ctx.eax = static_cast<uint32_t>(value < 0 ? 0 : value);
  guest::Return(ctx);
}

// (ignored, keep): the level moved into the band the current entry allows.
// eax = 255 when the stored word was clamped from above, else 0.
GUEST_FUNCTION(0005C820) {
  const uint32_t keep = guest::Arg(ctx, 1);
  const int32_t mode = Word(kMode);
  int32_t v = 0;
  if (mode == kAlwaysHighMode) {
    v = kMaxLevel;
  } else if (mode == kLevelMode) {
    v = kLevelPerStage * Word(kStageCounter);
  } else {
    const int32_t c = EntryLevel();
    v = Word(kDifficulty);
    if ((v & static_cast<int32_t>(kDifficultyFlag)) != 0 || keep != 0) {
      v &= 0xFF;
      if (v < c - kKeepBelow) v = c - kKeepBelow;
    } else if (v < c) {
      v = c;
    }
    if (v > c + kAbove) v = c + kAbove;
  }
  ctx.eax = v > kMaxLevel ? kMaxLevel : 0;
  SetWord(kDifficulty, v < 0 ? 0 : v > kMaxLevel ? kMaxLevel : v);
  guest::Return(ctx);
}

// () -> 1 when the deciding port's sequence is finished (or no port
// decides), 0 when its next entry was made current.
GUEST_FUNCTION(0005D5A0) {
  const uint32_t record = DecidingRecord();
  ctx.eax = 1;
  if (record == 0) return guest::Return(ctx);
  const int32_t mode = Word(kMode);
  if (mode == kRebuildMode && Half(record + port::kSelection) == kLateRouteStage &&
      Word(record + kRouteMatches) > kLateRouteMatches && Half(record + port::kPlays) == 1 &&
      (guest::Read8(kLateRouteBits) & kLateRouteBit) != 0) {
    const uint32_t e = SequenceEntry(record, kLateRouteEntry);
    SetHalf(e + entry::kSecondCode, kLateRouteCode);
    SetHalf(e + entry::kLevel, Half(e + entry::kLevel) + kLateRouteLevel);
  }
  if (guest::Call(ctx, sub_00040A00) != 0) {
    SetWord(kPhaseFlags, Word(kPhaseFlags) | static_cast<int32_t>(kEndAtContinue));
    ctx.eax = 1;  // finished, whatever the test left in eax
    return guest::Return(ctx);
  }
  if (mode == kLevelMode && guest::Call(ctx, sub_00040A80) != 0)
    guest::Call(ctx, sub_0005D0A0, {0}, {.edi = record});
  SetHalf(record + port::kSelection, Half(record + port::kSelection) + 1);
  if (mode == kGroupMode) guest::Call(ctx, sub_0005D260, {}, {.ecx = record});
  MakeCurrent(ctx, record, 0, 0x5D5A0);
  ctx.eax = 0;
  guest::Return(ctx);
}

// (P, v): the confirming port's variant bits; in mode 2 its sequence is
// rebuilt from its chosen code and the deciding port's entry made current.
GUEST_FUNCTION(0005C8F0) {
  const uint32_t record = guest::Arg(ctx, 0), value = guest::Arg(ctx, 1);
  const int32_t mode = Word(kMode);
  if (mode != kNoVariantModes[0] && mode != kNoVariantModes[1]) VariantBits(record);
  if (mode != kRebuildMode) return guest::Return(ctx);
  if (!Rebuild(ctx, record)) return;
  MakeDecidingCurrent(ctx, value, 0x5C8F0);
  guest::Return(ctx);
}

GUEST_FUNCTION(0005CE1A) {
  const uint32_t record = guest::Arg(ctx, 0), value = guest::Arg(ctx, 1);
  SecondFromArray(record, 6, static_cast<int32_t>(ctx.ebx));
  MakeDecidingCurrent(ctx, value, 0x5C8F0);
  guest::Return(ctx);
}
