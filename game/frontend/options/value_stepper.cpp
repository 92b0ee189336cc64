// One step left or right of the highlighted option item's value. The page
// and item pick an editor through the game image's tables; each editor
// knows its word in the working copy, its bounds, the values it passes over
// while they are locked and the text the item's element then shows.
//
// A locked value is passed over by stepping on. Every such search stops
// when it comes back to the value it started from and keeps it, so a page
// whose values are all locked cannot hold the frame for ever.
#include "game/frontend/options/option_pages.h"
#include "game/frontend/options/page_widgets.h"
#include "game/frontend/options/records_views.h"
#include "game/pads/vibration.h"
#include "game/sound/sound_layer.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"
#include "runtime/hle/crt/printf.h"

using namespace frontend::options;
namespace field = frontend::ui_anim::field;

namespace {

// Where the step lands: the record (ScreenRecord, or 0 with a
// PortMenuRecord), the port, the item and its element.
struct Target {
  uint32_t record, port;
  int32_t item;
  // Guest address of the element that shows the item's value.
  uint32_t element;
  int32_t direction;
  uint32_t screen_argument;
};

// Half-open: low 0 and high 4 stand for the values 0 to 3.
struct Range {
  int32_t low, high;  // high is one past the last value
};

// Each item has a four-byte entry, the low bound first and the exclusive high bound two bytes
// after it.
Range Bounds(uint32_t table, int32_t item) {
  const uint32_t at = table + 4 * static_cast<uint32_t>(item);
  return {guest::Read16(at), guest::Read16(at + 2)};
}

// Steps once and goes round at either end: with low 0 and high 4, 3 stepped by +1 gives 0, and 0
// stepped by -1 gives 3.
int32_t Wrap(int32_t value, int32_t direction, Range r) {
  const int32_t next = static_cast<int16_t>(value + direction);
  if (next >= r.high) return r.low;
  if (next < r.low) return r.high - 1;
  return next;
}

// `start` has to lie inside the range, because coming back to it is what ends a search in which
// everything is locked.
template <typename Locked>
int32_t Search(int32_t start, int32_t direction, Range r, Locked locked) {
  int32_t value = start;
  // The step comes before the test, so the starting value is considered only after a full circle,
  // and is then kept even if it is locked.
  do value = Wrap(value, direction, r);
  while (value != start && locked(value));
  return value;
}

bool Bit(uint32_t word, uint32_t bit) {
  return (word >> bit & 1) != 0;
}

void Done(X86Context& ctx, uint32_t result) {
  ctx.eax = result;
  guest::Return(ctx);
}

void SetText(uint32_t element, uint32_t text) {
  guest::Write32(element + field::kText, text);
}

uint32_t Pointer(uint32_t table, uint32_t offset) {
  return guest::Read32(table + offset);
}

// Steps `word` by wrapping, stores it and shows the text from `texts` (+32
// item + 4 value).
int32_t StepPlain(const Target& t, uint32_t word, uint32_t bounds, uint32_t texts) {
  // The row of `texts` is 32 bytes, room for eight text pointers: item 2 with value 3 reads offset
  // 64 + 12 = 76.
  const int32_t value = Wrap(Word16(word), t.direction, Bounds(bounds, t.item));
  SetWord16(word, value);
  SetText(t.element, Pointer(texts, 32 * static_cast<uint32_t>(t.item) + 4 * value));
  return value;
}

constexpr uint32_t kNoEditor = 0x857DD;
// The position of a body in this list is the case number that Step switches on, so the order here
// and the cases there must change together. The same holds for the item lists below and their
// editors.
constexpr uint32_t kPageBodies[] = {kNoEditor, 0x857E5, 0x8596C, 0x85CAC, 0x85FB2,
                                    0x86100,   0x8610B, 0x8616A, 0x861D9};
constexpr guest::JumpTable kPages{"option stepper pages", 0x86474, kPageBodies};

// Items through a table of the image: item `first` is entry 0.
// An entry that names none of the page's bodies runs in place of the rest
// of the routine: kUnknown then means it has already returned.
int ItemCase(X86Context& ctx, const guest::JumpTable& table, const Target& t, int32_t first,
             int32_t count) {
  // An item outside the table gives case 0 without a table read, just like an item whose entry is
  // the no-editor body.
  if (t.item < first || t.item >= first + count) return 0;  // the no-editor body
  const uint32_t entry = static_cast<uint32_t>(t.item - first);
  const int c = table.Case(entry);
  // After this jump the guest routine has already returned, so the caller must pass the result on
  // as kJumped and touch nothing more.
  if (c == guest::JumpTable::kUnknown) table.Jump(ctx, entry);
  return c;
}

// General page (1).
constexpr uint32_t kGeneralBodies[] = {kNoEditor, 0x85804, 0x85852, 0x858A0, 0x858DF, 0x8592D};
constexpr guest::JumpTable kGeneralItems{"general page items", 0x8649C, kGeneralBodies};
// Indexed by the case number from ItemCase, not by the item; entry 0 only fills the place of the
// no-editor case.
constexpr uint32_t kGeneralWords[] = {
    0, work::kGeneral, work::kLevelPair, work::kGeneral54, work::kLevelSecond, work::kRoundsFlag};

// Controller settings (2), per port: row words +0..+12 and the vibration.
constexpr uint32_t kPortBodies[] = {kNoEditor, 0x8598F, 0x859EB, 0x85A47, 0x85AA3,
                                    0x85AFF,   0x85B5B, 0x85BB7, 0x85C13};
constexpr guest::JumpTable kPortItems{"controller page items", 0x864B0, kPortBodies};
// Byte offsets into one port's record, again by case number. Case 1 really is offset 0, while
// entry 0 is a filler.
constexpr uint32_t kPortWordOffsets[] = {0, 0, 2, 4, 6, 8, 10, 12, work::kVibration};

// Sound page (3).
constexpr uint32_t kSoundBodies[] = {kNoEditor, 0x85CCF, 0x85D2F, 0x85D8F, 0x85E3F, 0x85F0D};
constexpr guest::JumpTable kSoundItems{"sound page items", 0x864D4, kSoundBodies};
constexpr uint32_t kSoundBounds = 0x95E344;
constexpr uint32_t kBankRanges = 0x146240;
// The exclusive high bound in item 6's entry of kSoundBounds: 0x95E344 + 26 = 0x95E35E. It is
// rewritten whenever another bank is picked.
constexpr uint32_t kBankNumberBound = kSoundBounds + 4 * 6 + 2;
// These buffers are rows of one block with 3840 bytes per item. From 0x9554C0, row 1 is 0x9563C0
// and row 2 is 0x9572C0, the two volume texts; row 4 is kSecondLineTexts and row 6 is
// kBankNumberText. Moving one address or changing the row size breaks the others.
constexpr uint32_t kShownTexts = 0x9554C0, kSecondLineTexts = 0x9590C0;
constexpr uint32_t kBankNumberText = 0x95AEC0, kBankNumberFormat = 0x147588;

// Unlock page (9).
constexpr uint32_t kUnlockBodies[] = {kNoEditor, 0x86201, 0x8625B, 0x862CB, 0x8631E,
                                      0x86370,   0x863AB, 0x863E6, 0x86421};
constexpr guest::JumpTable kUnlockItems{"unlock page items", 0x864EC, kUnlockBodies};

// `word` is a 16-bit value in the working copy, but `previous` is written as 32 bits. `text` is
// the buffer the number is printed into with `format`, and `apply` is called with the new value.
struct Volume {
  uint32_t word, previous, text, format;
  X86Function apply;
};

// What a page's editor did: the result to return, or that an unknown table
// entry took over the rest of the routine.
enum Outcome { kNoChange = 0, kStepped = 1, kJumped = 2 };

// Volumes stop at their ends where other items wrap. A step against an end still prints, applies
// and reports kStepped, with previous and current then equal.
Outcome StepVolume(X86Context& ctx, const Target& t, const Volume& v) {
  const Range r = Bounds(kSoundBounds, t.item);
  const int32_t old = Word16(v.word);
  int32_t value = static_cast<int16_t>(old + t.direction);
  // The high bound is exclusive, so the largest volume is high - 1.
  if (value >= r.high) value = r.high - 1;
  if (value < r.low) value = r.low;
  // Must use the value read before the step, since the word is overwritten on the next line.
  guest::Write32(v.previous, static_cast<uint32_t>(old));
  SetWord16(v.word, value);
  guest::Call(ctx, sub_000E3B06, {v.text, v.format, static_cast<uint32_t>(value)});
  SetText(t.element, v.text);
  guest::Call(ctx, v.apply, {static_cast<uint32_t>(value)});
  return kStepped;
}

// A row of 3840 bytes holds 30 texts of 128 bytes. Item 3 with value 2 is at 0x9554C0 + 11520 +
// 256 = 0x9582C0.
uint32_t ShownText(const Target& t, int32_t value) {
  return kShownTexts + 3840 * static_cast<uint32_t>(t.item) + 128 * static_cast<uint32_t>(value);
}

Outcome SoundPage(X86Context& ctx, const Target& t) {
  // Read once per step, so all candidates of one search are tested against the same unlock bits.
  const uint8_t ids = guest::Read8(kUnlockedIds);
  switch (ItemCase(ctx, kSoundItems, t, 1, 6)) {
    case 1:
      return StepVolume(ctx, t,
                        {work::kVolumeA, kPreviousVolumeA, 0x9563C0, 0x1475C0, sub_000C1A30});
    case 2:
      return StepVolume(ctx, t,
                        {work::kVolumeB, kPreviousVolumeB, 0x9572C0, 0x1475A4, sub_000C1AB0});
    case 3: {
      // One bit of a separate byte locks values 3, 17 and 18 together; values 12, 13 and 14 each
      // depend on their own bit in `ids`.
      const bool bank_bit = Bit(guest::Read8(kBankUnlocks), 0);
      const int32_t value = Search(
          Word16(work::kSoundShown1), t.direction, Bounds(kSoundBounds, t.item), [&](int32_t v) {
            return ((v == 3 || v == 17 || v == 18) && !bank_bit) || (v == 12 && !Bit(ids, 2)) ||
                   (v == 13 && !Bit(ids, 3)) || (v == 14 && !Bit(ids, 1));
          });
      SetWord16(work::kSoundShown1, value);
      SetText(t.element, ShownText(t, value));
      // The same value is shown by a second element, the page's first line, with its own set of
      // texts; both have to be set or they would disagree.
      SetText(guest::Read32(t.record + page::kFirstLine),
              kSecondLineTexts + 128 * static_cast<uint32_t>(value));
      return kStepped;
    }
    case 4: {
      // Several banks can hang on one bit, such as 10 and 19 on bit 2. Banks not named in the test
      // are always open.
      const int32_t value = Search(Word16(work::kSoundBank), t.direction,
                                   Bounds(kSoundBounds, t.item), [&](int32_t v) {
                                     return ((v == 10 || v == 19) && !Bit(ids, 2)) ||
                                            ((v == 11 || v == 16) && !Bit(ids, 3)) ||
                                            ((v == 12 || v == 26) && !Bit(ids, 1)) ||
                                            (v == 17 && !Bit(ids, 4)) || (v == 21 && !Bit(ids, 0));
                                   });
      SetWord16(work::kSoundBank, value);
      SetText(t.element, ShownText(t, value));
      // The index belongs to the bank just left and could lie beyond the new bank's range, so it
      // goes back to 0 and the printed number to 1.
      SetWord16(work::kSoundPrinted, 0);
      guest::Call(ctx, sub_000E3B06, {kBankNumberText, kBankNumberFormat, 1});
      // Keeps item 6's bound in kSoundBounds in line with the new bank. The next case does not
      // depend on it, as it reads kBankRanges directly.
      guest::Write16(kBankNumberBound,
                     guest::Read16(kBankRanges + 4 * static_cast<uint32_t>(value) + 2));
      return kStepped;
    }
    case 5: {
      const int32_t bank = Word16(work::kSoundBank);
      // The bounds row is chosen by the bank, not by the item, so each bank has its own number of
      // entries.
      const int32_t value = Search(Word16(work::kSoundPrinted), t.direction,
                                   Bounds(kBankRanges, bank), [&](int32_t v) {
                                     // Only bank 2 has entries that can be locked; in any other
                                     // bank the search is a plain wrap.
                                     if (bank != 2) return false;
                                     return (v == 3 && !Bit(ids, 3)) || (v == 4 && !Bit(ids, 4)) ||
                                            (v == 5 && !Bit(ids, 2)) || (v == 7 && !Bit(ids, 0)) ||
                                            (v == 12 && !Bit(ids, 1));
                                   });
      SetWord16(work::kSoundPrinted, value);
      // The stored index counts from 0 and the printed number from 1, so index 4 reads as 5. Only
      // the buffer is rewritten; the element's text pointer is left as it is.
      guest::Call(ctx, sub_000E3B06,
                  {kBankNumberText, kBankNumberFormat, static_cast<uint32_t>(value + 1)});
      return kStepped;
    }
    case guest::JumpTable::kUnknown:
      return kJumped;
    default:
      return kNoChange;
  }
}

Outcome GeneralPage(X86Context& ctx, const Target& t) {
  const int c = ItemCase(ctx, kGeneralItems, t, 1, 5);
  // Has to be tested before `c` is used as an index, because kUnknown is not a position in
  // kGeneralWords.
  if (c == guest::JumpTable::kUnknown) return kJumped;
  if (c == 0) return kNoChange;
  StepPlain(t, kGeneralWords[c], 0x1461BC, 0x955220);
  return kStepped;
}

Outcome ControllerPage(X86Context& ctx, const Target& t) {
  // The table starts at item 2, so items 2 to 10 are its entries 0 to 8.
  const int c = ItemCase(ctx, kPortItems, t, 2, 9);
  if (c == guest::JumpTable::kUnknown) return kJumped;
  if (c == 0) return kNoChange;
  const uint32_t word = work::kButtons + work::kButtonRecordSize * t.port + kPortWordOffsets[c];
  const int32_t value = StepPlain(t, word, 0x1461DC, 0x955320);
  // Both addresses contain the same port offset, so they match just for the vibration row.
  if (word == work::kButtons + work::kButtonRecordSize * t.port + work::kVibration) {
    // The vibration setting also lives outside the working copy, one word per port, and is updated
    // at once instead of waiting for the page to be stored.
    SetWord16(pads::kVibrationOption + 2 * t.port, value);
    if (value == 1) guest::Call(ctx, sub_0007B610, {t.port, 0, 60});
    if (value == 0) guest::Call(ctx, sub_0007B5C0, {t.port, 2});
  }
  return kStepped;
}

Outcome RecordsPage(X86Context& ctx, const Target& t) {
  const uint8_t ids = guest::Read8(kUnlockedIds);
  if (t.item == 1) {
    // View 0 is passed over like a locked value, so stepping back from 1 goes on to the top of the
    // range.
    const int32_t value = Search(Word16(work::kRecordsView), t.direction, Bounds(0x146210, 1),
                                 [](int32_t v) { return v == 0; });
    SetWord16(work::kRecordsView, value);
    SetText(t.element, Pointer(0x95DC08, 4 * static_cast<uint32_t>(value)));
    // The element of item 2, at kRows + 4 * 2. It is hidden for views below 4, matching the end of
    // this function, where only views 4 and 5 act on the subject.
    const uint32_t subject = guest::Read32(t.record + page::kRows + 8);
    const uint32_t flags = guest::Read32(subject + field::kFlags);
    guest::Write32(subject + field::kFlags, value < 4 ? flags | frontend::ui_anim::flag::kHidden
                                                      : flags & ~frontend::ui_anim::flag::kHidden);
    guest::Call(ctx, sub_00082800, {t.screen_argument}, {.eax = t.record});
    return kStepped;
  }
  if (t.item != 2) return kNoChange;
  // Subject 0 is not selectable, and the other pairs are those of Shown: 4 needs bit 3, 5 bit 4, 7
  // bit 2, 9 bit 0 and 14 bit 1. Changing one list without the other would let the cursor and the
  // views disagree.
  const int32_t value =
      Search(Word16(work::kSubject), t.direction, Bounds(0x146210, 2), [&](int32_t v) {
        return v == 0 || (v == 4 && !Bit(ids, 3)) || (v == 5 && !Bit(ids, 4)) ||
               (v == 7 && !Bit(ids, 2)) || (v == 9 && !Bit(ids, 0)) || (v == 14 && !Bit(ids, 1));
      });
  SetWord16(work::kSubject, value);
  SetText(t.element, Pointer(0x95DC50, 4 * static_cast<uint32_t>(value)));
  const int32_t view = Word16(work::kRecordsView);
  const uint32_t v = static_cast<uint32_t>(value);
  if (view == 4) guest::Call(ctx, sub_00082490, {t.record, v, t.screen_argument}, {.eax = v});
  if (view == 5) guest::Call(ctx, sub_00081C30, {t.record, t.screen_argument}, {.eax = v});
  return kStepped;
}

Outcome SavePage(const Target& t) {
  if (t.item != 1) return kNoChange;
  // No value of this item can be locked, so one Wrap is enough and no search is needed.
  const int32_t value = Wrap(Word16(work::kSaveOnLeave), t.direction, Bounds(0x146220, 1));
  SetWord16(work::kSaveOnLeave, value);
  SetText(t.element, Pointer(0x95DCE8, 4 * static_cast<uint32_t>(value)));
  return kStepped;
}

// The music panel passes over the tracks the unlock test refuses.
Outcome MusicPage(X86Context& ctx, const Target& t) {
  if (t.item != 1) return kNoChange;
  const int32_t value =
      Search(Word16(work::kPage8Value), t.direction, Bounds(0x146234, 1), [&](int32_t v) {
        // A result of 0 refuses the track. The guest routine runs once for each candidate passed,
        // so one step can call it several times.
        return guest::Call(ctx, sub_00085330, {}, {.eax = static_cast<uint32_t>(v)}) == 0;
      });
  SetWord16(work::kPage8Value, value);
  SetText(t.element, Pointer(0x95DD5C, 4 * static_cast<uint32_t>(value)));
  return kStepped;
}

// Unlock page items 2..8: the choice values each need their bit of the
// unlock word; value 0 is always there.
bool ChoiceLocked(int c, int32_t v) {
  // This early return also keeps the bit numbers below from being formed with v = 0, where case 2
  // would shift by -1.
  if (v == 0) return false;
  const uint32_t unlocks = guest::Read32(kChoiceUnlocks);
  // Values from 1 up take consecutive bits: case 2 uses bits 0 to 2, case 3 bits 3 to 5, case 4
  // bits 6 and 7, and case 8 bits 11 to 13. For example, value 2 in case 3 needs bit 4. Values
  // above the tested limit count as open.
  switch (c) {
    case 2:
      return v <= 3 && !Bit(unlocks & 0xFF, static_cast<uint32_t>(v - 1));
    case 3:
      return v <= 3 && !Bit(unlocks & 0xFF, static_cast<uint32_t>(v + 2));
    case 4:
      return v <= 2 && !Bit(unlocks & 0xFF, static_cast<uint32_t>(v + 5));
    case 8:
      return v <= 3 && !Bit(unlocks, static_cast<uint32_t>(v + 10));
    default:
      return false;
  }
}

Outcome UnlockPage(X86Context& ctx, const Target& t) {
  const int c = ItemCase(ctx, kUnlockItems, t, 1, 8);
  if (c == guest::JumpTable::kUnknown) return kJumped;
  if (c == 0) return kNoChange;
  // Case 1 is the switch, which has a word of its own. The choices follow each other in two-byte
  // steps, case 2 at offset 0 and case 8 at offset 12.
  const uint32_t word =
      c == 1 ? work::kOptionSwitch : work::kChoices + 2 * static_cast<uint32_t>(c - 2);
  // For the switch, ChoiceLocked falls to its default and the search becomes a plain wrap.
  const int32_t value = Search(Word16(word), t.direction, Bounds(0x1462B8, t.item),
                               [&](int32_t v) { return ChoiceLocked(c, v); });
  SetWord16(word, value);
  // A row here is 16 bytes, so an item has room for four text pointers.
  SetText(t.element,
          Pointer(0x95DE08, 16 * static_cast<uint32_t>(t.item) + 4 * static_cast<uint32_t>(value)));
  // The switch decides whether the cursor may rest on the other items, so their colours are
  // refreshed with the new value, through the same routine the unlock page uses after a cursor
  // move.
  if (c == 1) guest::Call(ctx, sub_00085430, {t.record}, {.eax = static_cast<uint32_t>(value)});
  return kStepped;
}

void Step(X86Context& ctx) {
  // Zeroed first because each branch below fills only its own fields: `port` stays 0 with a
  // ScreenRecord and `record` stays 0 with a PortMenuRecord.
  Target t{};
  uint32_t page_number;
  if (ctx.edx != 0) {
    t.record = ctx.edx;
    page_number = guest::Read32(t.record + page::kPage);
    t.item = static_cast<int32_t>(guest::Read32(t.record + page::kCursorRow));
    t.element = guest::Read32(t.record + page::kRows + 4 * static_cast<uint32_t>(t.item));
  } else {
    const uint32_t menu = ctx.eax;
    t.port = ctx.ecx;
    page_number = guest::Read32(menu + port_menu::kPage);
    // Every port has its own cursor word and its own column of elements, so two ports can stand on
    // different items of the same page.
    t.item = static_cast<int32_t>(guest::Read32(menu + port_menu::kCursorRow + 4 * t.port));
    t.element =
        guest::Read32(menu + port_menu::kColumnBytes * t.port + 4 * static_cast<uint32_t>(t.item));
  }
  t.screen_argument = guest::Arg(ctx, 0);
  // Only the low 16 bits count and they are sign-extended, so 0xFFFF is a step of -1.
  t.direction = static_cast<int16_t>(guest::Arg(ctx, 1));
  // A page number past the table is reported as handled and never used as an index.
  if (page_number > 9) return Done(ctx, 1);

  Outcome outcome;
  // The cases are positions in kPageBodies, not page numbers: the unlock page is number 9 but case
  // 8.
  switch (kPages.Case(page_number)) {
    case 0:
      outcome = kNoChange;
      break;
    case 1:
      outcome = GeneralPage(ctx, t);
      break;
    case 2:
      outcome = ControllerPage(ctx, t);
      break;
    case 3:
      outcome = SoundPage(ctx, t);
      break;
    case 4:
      outcome = RecordsPage(ctx, t);
      break;
    case 5:
      // Reports the step as handled although no value changes.
      outcome = kStepped;
      break;
    case 6:
      outcome = SavePage(t);
      break;
    case 7:
      outcome = MusicPage(ctx, t);
      break;
    case 8:
      outcome = UnlockPage(ctx, t);
      break;
    default:
      return kPages.Jump(ctx, page_number);
  }
  // The outcome doubles as the guest result, 0 or 1. After kJumped the other code has already
  // returned to the guest caller, and a second return here would unbalance its stack.
  if (outcome != kJumped) Done(ctx, outcome);
}

}  // namespace

// edx = ScreenRecord, or 0 with eax = PortMenuRecord and ecx = port;
// (screen argument, +1 or -1) -> 1 handled, 0 when the item has no editor.
GUEST_FUNCTION(00085770) {
  Step(ctx);
}
