// The ranking name entry's state machine: set-up, the frame step, the pad,
// placing and removing initials, and the hand-over of the initials to the
// rankings once the end mark is confirmed. After the third initial the wheel
// turns by itself to the end mark and locks there until cancel.
#include "game/frontend/name_entry.h"

#include "game/frontend/neighbours.h"
#include "game/frontend/screens.h"
#include "game/frontend/ui_anim_element.h"
#include "game/match_setup/neighbours.h"
#include "game/pads/pad_words.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"

// Everything here works on one guest-memory record, whose address arrives on the stack or in a
// register, depending on the routine. 00047BD0 must run first, as it resets the record and has the
// page built. After that 00047EC0 runs the frame step: once no delay is pending it lets 00047CE0
// either continue an automatic turn or read the pad. A confirm passes through 00047C70, which
// commits the name or leaves 00047830 to place the initial. The delay word is the shared brake,
// written by several routines and counted down before any input is looked at.
GUEST_DECLARE(00040630);  // (PortRecord, initials): enters the result in the rankings

namespace frontend::name_entry {

using namespace frontend::ui_anim;

// Position is the character in ring slot 0, so the start position 29 selects (29 + 16) mod 45 = 0,
// and position 28 selects 44, the end mark.
uint32_t Selected(uint32_t record) {
  return (guest::Read32(record + kPosition) + kSelectedSlot) % kCharacters;
}

// The element pointers never move in the record; turning the wheel changes only the ring start, so
// slot 22 with start 1 is pointer 0.
uint32_t RingElement(uint32_t record, uint32_t slot) {
  const uint32_t start = guest::Read32(record + kRingStart);
  return guest::Read32(record + kWheel + 4 * ((start + slot) % kRingSlots));
}

void ShowCharacter(uint32_t element, uint32_t c) {
  const uint32_t glyph = kGlyphs + 4 * c;
  guest::Write16(element + field::kTextureId, guest::Read8(glyph));
  for (uint32_t i = 0; i < 3; ++i)
    guest::Write8(element + field::kPage + i, guest::Read8(glyph + 1 + i));
  // The second page byte doubles as the blank marker. The other branch has to clear the flag,
  // because a wheel element is reused and may last have shown a blank.
  if (guest::Read8(glyph + 2) == 0xFF) {
    SetBits(element, field::kFlags, frontend::ui_anim::flag::kHidden);
  } else {
    ClearBits(element, field::kFlags, frontend::ui_anim::flag::kHidden);
  }
}

void PageEvent(X86Context& ctx, uint32_t event) {
  // The message itself carries no event number, so the parameter must be stored before the call.
  guest::Write32(kBroadcastParameter, event);
  guest::Call(ctx, sub_0007BF50, {kPageMessage});
}

namespace {

// Events 0, 1, 4 and 5 are sent by the page code for the build, a manual turn and the automatic
// turns backward and forward.
enum Event : uint32_t { kPlaced = 2, kRemoved = 3, kFinished = 6, kClosing = 7 };
enum SubState : uint32_t { kEntering = 0, kCommitted = 1, kClosed = 2 };
enum SoundParameter : uint32_t { kMoveSound = 0, kConfirmSound = 1, kCancelSound = 3 };

constexpr uint32_t kPortPads = pads::kPlayerStates, kPortPadBytes = pads::kPortStateSize,
                   kRepeatWord = pads::word::kRepeat, kPressedWord = pads::word::kPressed;
// Each mask has two bits, one in each half of the word, and either of them is enough to turn the
// wheel.
constexpr uint32_t kBackward = 0x40004, kForward = 0x80008;
constexpr uint32_t kBlank = 0x20;
constexpr uint32_t kLit = 0xFFFFFFFF, kDim = 0xFFFFFF20, kClear = 0xFFFFFF00;
constexpr uint32_t kFadeFrames = 18, kInitialDelay = 6, kCommitDelay = 18, kCloseDelay = 50;
constexpr float kPlacedScale = 2.5f, kPlacedTarget = 1.2f;

void Sound(X86Context& ctx, uint32_t parameter) {
  frontend::Sound(ctx, kMenuSound, parameter, kMenuLevel, 0);
}

uint32_t PadWord(uint32_t word) {
  const uint32_t port = guest::Read16(guest::Read32(kSubject) + 4);
  return guest::Read32(kPortPads + kPortPadBytes * port + word);
}

void Markers(uint32_t record, bool highlight_cursor) {
  const uint32_t cursor = guest::Read32(record + kCursor);
  for (uint32_t slot = 0; slot < kInitialCount; ++slot) {
    const uint32_t marker = guest::Read32(record + kMarkers + 4 * slot);
    // With the cursor at 3, after the last initial, no slot matches and all the markers go dim.
    Set(marker, field::kTargetColour, highlight_cursor && slot == cursor ? kLit : kDim);
    SetBits(marker, field::kChannels, 4);
    Set(marker, field::kFadeFrames, kFadeFrames);
  }
}

void StepWrapped(uint32_t record, uint32_t f, int32_t step, uint32_t count) {
  const uint32_t v = guest::Read32(record + f);
  // Adding count first keeps a step of -1 from going below zero: 0 + 23 - 1 gives 22. It holds for
  // steps no larger than count.
  guest::Write32(record + f, (v + count + static_cast<uint32_t>(step)) % count);
}

}  // namespace
}  // namespace frontend::name_entry

using namespace frontend::name_entry;
using namespace frontend::ui_anim;

GUEST_FUNCTION(00047BD0) {
  const uint32_t record = guest::Arg(ctx, 0), kind = guest::Arg(ctx, 1);
  for (uint32_t f : {kFlags, kSubState, kSpare, kRingStart, kDelay, kRepeatDelay, kCursor})
    guest::Write32(record + f, 0);
  // The zero after the three blanks makes the initials a terminated string, so this byte must stay
  // 0.
  guest::Write8(record + kInitialsEnd, 0);
  guest::Write32(record + kPosition, kStartPosition);
  for (uint32_t i = 0; i < kInitialCount; ++i) guest::Write8(record + kInitials + i, kBlank);
  const uint32_t subject = guest::Read32(kSubject);
  // The order is relied on by the value text, which uses the first copy as a number, the second as
  // a count and the third as a time.
  constexpr uint32_t kRankedValues[] = {60, 72, 88};  // the subject's PortRecord fields
  for (uint32_t i = 0; i < 3; ++i)
    guest::Write32(record + kValues + 4 * i, guest::Read32(subject + kRankedValues[i]));
  guest::Write32(record + kRank, guest::Call(ctx, sub_0005A730, {subject, kind}));
  // The build comes last because it reads the position, ring start, cursor, values and rank set
  // above; it also replaces the zero delay with its own.
  guest::Call(ctx, sub_00047450, {kind}, {.eax = record});
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(00047EC0) {
  const uint32_t record = guest::Arg(ctx, 0), kind = guest::Arg(ctx, 1);
  ctx.eax = 1;
  // A delay of n uses up n calls, during which the pad is not read and the answer stays 1.
  if (const uint32_t delay = guest::Read32(record + kDelay)) {
    guest::Write32(record + kDelay, delay - 1);
    return guest::Return(ctx);
  }
  switch (guest::Read32(record + kSubState)) {
    case kEntering:
      if (guest::Call(ctx, sub_00047CE0, {kind}, {.eax = record}) == 1)
        guest::Write32(record + kSubState, kCommitted);
      break;
    case kCommitted:
      // After the commit, 18 calls pass, the next one sends the closing event, 50 more pass, and
      // the 70th returns 0.
      guest::Write32(record + kDelay, kCloseDelay);
      PageEvent(ctx, kClosing);
      guest::Write32(record + kSubState, kClosed);
      break;
    case kClosed:
      ctx.eax = 0;
      return guest::Return(ctx);
    default:
      break;
  }
  ctx.eax = 1;
  guest::Return(ctx);
}

GUEST_FUNCTION(00047CE0) {
  const uint32_t record = ctx.eax, kind = guest::Arg(ctx, 0);
  const uint32_t flags = guest::Read32(record + kFlags);
  // While the wheel turns by itself the pad is ignored, cancel included.
  if (flags & (wheel::kAutoBackward | wheel::kAutoForward)) {
    guest::Call(ctx, sub_000461D0, {kind}, {.ecx = record});
    ctx.eax = 0;
    return guest::Return(ctx);
  }
  if (!(flags & wheel::kLocked)) {
    // A manual turn sets this to 6, so a held direction turns the wheel at most once in seven
    // calls. Confirm and cancel are still read meanwhile.
    if (const uint32_t repeat = guest::Read32(record + kRepeatDelay)) {
      guest::Write32(record + kRepeatDelay, repeat - 1);
    } else {
      const uint32_t pads = PadWord(kRepeatWord);
      const int32_t step = (pads & kBackward) ? -1 : (pads & kForward) ? 1 : 0;
      if (step != 0) {
        Sound(ctx, kMoveSound);
        // Both words must step together and before the redraw. From start 0 and position 29,
        // element 5 shows character 34; after a forward step it sits in slot 4 and 30 + 4 is still
        // 34.
        StepWrapped(record, kRingStart, step, kRingSlots);
        StepWrapped(record, kPosition, step, kCharacters);
        // The turn routine takes the record in ebp, so the caller's value is put back afterwards.
        const uint32_t saved = ctx.ebp;
        ctx.ebp = record;
        guest::Call(ctx, sub_000476E0, {step < 0 ? 1u : 0u});
        ctx.ebp = saved;
      }
    }
  }
  const uint32_t pressed = PadWord(kPressedWord);
  const uint32_t cursor = guest::Read32(record + kCursor);
  ctx.eax = 0;
  if ((pressed & frontend::kPadConfirm) && cursor < 4) {
    Sound(ctx, kConfirmSound);
    // The cursor advances before the calls below: 00047C70 compares the new value with 3, and
    // placing writes to the slot before it.
    guest::Write32(record + kCursor, cursor + 1);
    if (guest::Call(ctx, sub_00047C70, {kind}, {.eax = record}) == 1) {
      ctx.eax = 1;
      return guest::Return(ctx);
    }
    guest::Call(ctx, sub_00047830, {}, {.eax = record, .ecx = 1});
  } else if (pressed & frontend::kPadCancel) {
    if (cursor > 0) {
      Sound(ctx, kCancelSound);
      guest::Write32(record + kCursor, cursor - 1);
      guest::Call(ctx, sub_00047830, {}, {.eax = record, .ecx = 0});
    }
    // Cancel unlocks the wheel even at cursor 0, but leaves it where it stands, so after an
    // automatic turn the end mark is still selected.
    guest::Write32(record + kFlags, guest::Read32(record + kFlags) & ~wheel::kLocked);
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(00047C70) {
  const uint32_t record = ctx.eax;
  const uint32_t m = Selected(record);
  ctx.eax = 0;
  // The end mark is tested first, so it commits at any cursor; slots not filled stay blank in the
  // string.
  if (m == kEndMark) {
    guest::Call(ctx, sub_00047A40, {}, {.esi = record});
    guest::Call(ctx, sub_00040630, {guest::Read32(kSubject), record + kInitials});
    ctx.eax = 1;
  } else if (guest::Read32(record + kCursor) == kInitialCount) {
    // The shorter way round to the end mark.
    const uint32_t toward = m > 21 ? wheel::kAutoForward : wheel::kAutoBackward;
    // From character 21 it is 22 steps back and 23 forward; from 22 the counts swap. Only the flag
    // is set here, so the initial just confirmed is still selected when it is placed.
    guest::Write32(record + kFlags, guest::Read32(record + kFlags) | toward);
    ctx.eax = 0;
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00047830) {
  const uint32_t record = ctx.eax;
  const bool place = ctx.ecx != 0;
  const uint32_t cursor = guest::Read32(record + kCursor);
  Markers(record, true);
  if (place) {
    const uint32_t m = Selected(record);
    // Placing expects a cursor of 1 to 3, already advanced: cursor 1 means letter 0. A 4 would
    // reach the first marker, and the write to the initials would hit the terminator.
    const uint32_t letter = guest::Read32(record + kLetters - 4 + 4 * cursor);
    ShowCharacter(letter, m);
    SetBits(letter, field::kChannels, 0x14);
    Set(letter, field::kScaleFrames, kFadeFrames);
    Set(letter, field::kFadeFrames, kFadeFrames);
    Set(letter, field::kColour, kClear);
    Set(letter, field::kTargetColour, kLit);
    guest::WriteF32(letter + field::kScale, kPlacedScale);
    guest::WriteF32(letter + field::kTargetScale, kPlacedTarget);
    guest::Write8(record + kInitials - 1 + cursor, guest::Read8(kAsciiCodes + m));
    guest::Write32(record + kDelay, kInitialDelay);
    PageEvent(ctx, kPlaced);
  } else {
    // Removing expects the cursor already moved back, so it names the slot to empty. The letter
    // keeps its glyph while it fades out.
    const uint32_t letter = guest::Read32(record + kLetters + 4 * cursor);
    Set(letter, field::kTargetColour, kClear);
    Set(letter, field::kFadeFrames, kFadeFrames);
    SetBits(letter, field::kChannels, 4);
    guest::Write8(record + kInitials + cursor, kBlank);
    guest::Write32(record + kDelay, kInitialDelay);
    PageEvent(ctx, kRemoved);
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(00047A40) {
  const uint32_t record = ctx.esi;
  Markers(record, false);
  guest::Call(ctx, sub_0005A940, {record + kInitials});
  // The delay equals the marker fade of 18 frames, so the closing event waits for it.
  guest::Write32(record + kDelay, kCommitDelay);
  PageEvent(ctx, kFinished);
  ctx.eax = 0;
  guest::Return(ctx);
}
