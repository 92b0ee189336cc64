// The name-entry page's look: info texts, frame pieces, the 23 glyph
// elements of the character wheel and their moves. Ring slot i shows
// character (position + i) mod 45; a turn of the wheel gives every element
// the place, colour and scale of its new slot and a new glyph only to the one
// that wrapped round.
#include <cstring>

#include "game/frontend/name_entry.h"
#include "game/frontend/ui_anim_element.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"
#include "runtime/hle/crt/printf.h"

namespace frontend::name_entry {
namespace {

using namespace frontend::ui_anim;

// Turns the record's position and ring start into positions, colours, scales and glyphs written to
// the page's elements. Set-up calls 00047450 once, and that fills in the texts, lays out the ring,
// letters and markers, and calls 00047270 for the frame pieces. Later turns only give the elements
// new targets to move to: 000476E0 expects its caller to have stepped the ring already, while
// 000461D0 steps it itself and stops at the end mark. Both then share SlideRing and ShowWrapped,
// in which the ring start decides which element sits in which slot.
constexpr uint32_t kValueBuffer = 0x9A5418;
constexpr uint32_t kTimeFormat = 0x142964, kNumberFormat = 0x14295C, kOneFormat = 0x142944,
                   kManyFormat = 0x142950;
constexpr uint32_t kFormatterCount = 4;
// The value formatter's table: its three bodies in the routine's order.
constexpr guest::JumpTable kFormatters = guest::JumpTable::Ranked(
    "name-entry value formats", 0x4725C, kFormatterCount, 0x471A0, 0x4725C);
// The values are ranks of the bodies by address in the routine, not kinds, so their order must not
// change. With four kinds and three bodies, kinds can share one.
enum Formatter { kTime, kNumber, kCount };

constexpr uint32_t kBuildFrames = 50, kMoveFrames = 6, kAutoFrames = 3;
constexpr uint32_t kWheelY = 0x1780000;  // 376
constexpr uint32_t kLowered = 0x140000;  // 20
constexpr uint32_t kLit = 0xFFFFFFFF, kDim = 0xFFFFFF20;
constexpr int32_t kArrowWidth = 64;

int32_t Width(uint32_t element) {
  return static_cast<int32_t>(Get(element, field::kWidth));
}
// Positions are 16.16 fixed point while widths and heights are plain integers: 376 becomes
// 0x1780000 and -32 becomes 0xFFE00000.
uint32_t Fixed(int32_t v) {
  return static_cast<uint32_t>(v * 65536);
}
int32_t Signed(uint32_t address) {
  return static_cast<int32_t>(guest::Read32(address));
}

// Counts bytes up to the terminating zero and rounds down, so a text of 7 gives 3.
uint32_t HalfLength(uint32_t text) {
  uint32_t n = 0;
  while (guest::Read8(text + n) != 0) ++n;
  return n / 2;
}

// Every ring slot takes its screen place, colour and scale; `frames` is the
// length of the slide.
void SlideRing(uint32_t record, uint32_t frames) {
  for (uint32_t i = 0; i < kRingSlots; ++i) {
    const uint32_t e = RingElement(record, i);
    // Slot 0 lies one width left of the origin and slot 1 on it; at a width of 32 the selected
    // slot 16 lands at 480.
    Set(e, field::kTargetX, Fixed((static_cast<int32_t>(i) - 1) * Width(e)));
    Set(e, field::kTargetY, kWheelY);
    Set(e, field::kTargetColour, guest::Read32(kSlotColours + 4 * i));
    // The scale is a float, copied here as its raw 32-bit pattern, so it must not go through an
    // integer conversion.
    Set(e, field::kTargetScale, guest::Read32(kSlotScales + 4 * i));
    for (uint32_t f : {field::kScaleFrames, field::kFadeFrames, field::kMoveFrames})
      Set(e, f, frames);
    SetBits(e, field::kChannels, 0x16);
  }
}

// The element that wrapped round gets its new character.
void ShowWrapped(uint32_t record, bool backward) {
  // Position and ring start have already been stepped here. Going forward from position 29, the
  // old slot 0 element is now in slot 22 and shows (30 + 22) mod 45 = 7, the character after the 6
  // that was last there.
  const uint32_t position = guest::Read32(record + kPosition);
  if (backward) {
    ShowCharacter(RingElement(record, 0), position);
  } else {
    ShowCharacter(RingElement(record, kRingSlots - 1), (position + kRingSlots - 1) % kCharacters);
  }
}

}  // namespace
}  // namespace frontend::name_entry

using namespace frontend::name_entry;
using namespace frontend::ui_anim;

// Needs the element pointers and the reset fields in place. It should run once per page, since the
// letters and markers are shifted relative to their present height.
GUEST_FUNCTION(00047450) {
  const uint32_t record = ctx.eax, kind = guest::Arg(ctx, 0);
  auto element = [&](uint32_t f) { return guest::Read32(record + f); };
  Set(element(kKindTitle), field::kText, guest::Read32(kKindTitles + 4 * kind));
  // A result that does not qualify (-1) has no ordinal: the element is hidden
  // rather than pointed at another table's word.
  const uint32_t rank = guest::Read32(record + kRank);
  // The comparison is unsigned, so -1 reads as 0xFFFFFFFF and takes the hidden branch along with
  // ranks of 10 and up.
  if (rank < kOrdinalCount) {
    Set(element(kOrdinal), field::kText, guest::Read32(kOrdinals + 4 * rank));
  } else {
    SetBits(element(kOrdinal), field::kFlags, frontend::ui_anim::flag::kHidden);
  }
  Set(element(kKindLabel), field::kText, guest::Read32(kKindLabels + 4 * kind));
  // The element points at the one shared text buffer, so a later call of the formatter changes
  // what it shows.
  Set(element(kValueText), field::kText,
      guest::Call(ctx, sub_000471A0, {}, {.eax = record, .ecx = kind}));

  const uint32_t position = guest::Read32(record + kPosition);
  for (uint32_t i = 0; i < kRingSlots; ++i) {
    const uint32_t e = RingElement(record, i);
    // The place is set directly, without a slide; only colour and scale run in, from 0 and 1.0 to
    // the slot's values.
    Set(e, field::kX, Fixed((static_cast<int32_t>(i) - 1) * Width(e)));
    Set(e, field::kColour, 0);
    Set(e, field::kTargetColour, guest::Read32(kSlotColours + 4 * i));
    guest::WriteF32(e + field::kScale, 1.0f);
    Set(e, field::kTargetScale, guest::Read32(kSlotScales + 4 * i));
    ShowCharacter(e, (position + i) % kCharacters);
    SetBits(e, field::kChannels, 0x14);
    for (uint32_t f : {field::kScaleFrames, field::kFadeFrames, field::kFreeze})
      Set(e, f, kBuildFrames);
  }

  const uint32_t cursor = guest::Read32(record + kCursor);
  for (uint32_t slot = 0; slot < kInitialCount; ++slot) {
    for (uint32_t base : {kLetters, kMarkers}) {
      const uint32_t e = element(base + 4 * slot);
      const int32_t w = Width(e);
      // The three places are one and a half widths apart: for a width of 32 they are 32, 80 and
      // 128, before the offset of 32.
      const int32_t x = slot == 0 ? w : slot == 1 ? 2 * w + w / 2 : 4 * w;
      Set(e, field::kX, Fixed(x + 32));
      Set(e, field::kY, Get(e, field::kY) - kLowered);
      // Letters only get their place; the fade below is for the markers.
      if (base != kMarkers) continue;
      SetBits(e, field::kChannels, 4);
      Set(e, field::kTargetColour, slot == cursor ? kLit : kDim);
      Set(e, field::kFadeFrames, kBuildFrames);
      Set(e, field::kFreeze, kBuildFrames);
    }
  }
  guest::Call(ctx, sub_00047270, {kind}, {.ebx = record});
  // Twice the 50 build frames, so the frame step reads no input until the page has settled.
  guest::Write32(record + kDelay, 100);
  PageEvent(ctx, 0);
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(00047270) {
  const uint32_t record = ctx.ebx, kind = guest::Arg(ctx, 0);
  const int32_t h1 = static_cast<int32_t>(HalfLength(guest::Read32(kKindTitles + 4 * kind)));
  const int32_t h2 = static_cast<int32_t>(HalfLength(guest::Read32(kKindLabels + 4 * kind)));
  struct Piece {
    int32_t width, x, y;
  };
  // Three pairs, each with one width and its negative, set one width apart. A title of 10
  // characters has h1 = 5, giving widths 160 and -160 at x 80 and 240, before the offset of 32.
  const Piece pieces[] = {{32 * h1, 16 * h1, 48}, {-32 * h1, 48 * h1, 48},
                          {72, 36, 96},           {-72, 108, 96},
                          {12 * h2, 6 * h2, 176}, {-12 * h2, 18 * h2, 176}};
  for (uint32_t i = 0; i < 6; ++i) {
    const uint32_t e = guest::Read32(record + kFrames + 4 * i);
    SetBits(e, field::kChannels, 0x2000000);
    Set(e, field::kHeight, 32);
    Set(e, field::kY, Fixed(-32));
    Set(e, field::kMoveFrames, kBuildFrames);
    Set(e, field::kFreeze, kBuildFrames);
    Set(e, field::kX, Fixed(pieces[i].x + 32));
    // Equal start and target x make the pieces move only vertically, from -32 down to their rows.
    Set(e, field::kTargetX, Fixed(pieces[i].x + 32));
    Set(e, field::kWidth, static_cast<uint32_t>(pieces[i].width));
    Set(e, field::kTargetY, Fixed(pieces[i].y));
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(000471A0) {
  const uint32_t record = ctx.eax, kind = ctx.ecx;
  // A kind above 3 formats nothing and returns the buffer with whatever it already held.
  if (kind <= 3) {
    switch (kFormatters.Case(kind)) {
      case kTime: {
        // The value counts sixtieths of a second: 4530 gives 1 minute, 15 seconds and 50
        // hundredths.
        const int32_t v = Signed(record + kValues + 8);
        guest::Call(
            ctx, sub_000E3B06,
            {kValueBuffer, kTimeFormat, static_cast<uint32_t>(v / 3600),
             static_cast<uint32_t>((v / 60) % 60), static_cast<uint32_t>(((v % 60) * 100) / 60)});
        break;
      }
      case kNumber:
        guest::Call(ctx, sub_000E3B06,
                    {kValueBuffer, kNumberFormat, guest::Read32(record + kValues)});
        break;
      case kCount: {
        // Read as signed, so 0 and negative counts take the same format as 1.
        const int32_t n = Signed(record + kValues + 4);
        guest::Call(ctx, sub_000E3B06,
                    {kValueBuffer, n < 2 ? kOneFormat : kManyFormat, static_cast<uint32_t>(n)});
        break;
      }
      default:
        // The jump runs other code in place of the rest, so eax and the return must be left to it.
        return kFormatters.Jump(ctx, kind);
    }
  }
  ctx.eax = kValueBuffer;
  guest::Return(ctx);
}

GUEST_FUNCTION(000476E0) {
  const uint32_t record = ctx.ebp;
  const bool backward = guest::Arg(ctx, 0) == 1;
  SlideRing(record, kMoveFrames);
  ShowWrapped(record, backward);
  const uint32_t arrow = guest::Read32(record + (backward ? kBackArrow : kForwardArrow));
  // The present width is saved as the target before it is overwritten, so the arrow starts at 64
  // or -64 and returns to rest. This relies on its last pulse having ended, which the repeat delay
  // of the same 6 frames allows for.
  Set(arrow, field::kTargetWidth, Get(arrow, field::kWidth));
  Set(arrow, field::kWidth, static_cast<uint32_t>(backward ? kArrowWidth : -kArrowWidth));
  Set(arrow, field::kSizeFrames, kMoveFrames);
  SetBits(arrow, field::kChannels, 0x20);
  guest::Write32(record + kRepeatDelay, kMoveFrames);
  PageEvent(ctx, 1);
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(000461D0) {
  const uint32_t record = ctx.ecx;
  const uint32_t flags = guest::Read32(record + kFlags);
  ctx.eax = 0;
  bool backward;
  if (flags & wheel::kAutoBackward) {
    backward = true;
  } else if (flags & wheel::kAutoForward) {
    backward = false;
  } else {
    return guest::Return(ctx);
  }
  // Adding 22 modulo 23 is a step back by one, as is adding 44 modulo 45 below, and neither goes
  // below zero.
  const uint32_t step = backward ? kRingSlots - 1 : 1;
  guest::Write32(record + kRingStart, (guest::Read32(record + kRingStart) + step) % kRingSlots);
  const uint32_t position =
      (guest::Read32(record + kPosition) + (backward ? kCharacters - 1 : 1)) % kCharacters;
  guest::Write32(record + kPosition, position);
  // Tested after the step, so the wheel locks in the same call that brings it there: 28 + 16 = 44.
  // The automatic flag goes and the pad is read again once the delay has passed.
  if (position == kEndMarkPosition) {
    const uint32_t cleared = backward ? wheel::kAutoBackward | wheel::kLocked
                                      : wheel::kAutoBackward | wheel::kAutoForward | wheel::kLocked;
    guest::Write32(record + kFlags, (flags & ~cleared) | wheel::kLocked);
  }
  SlideRing(record, kAutoFrames);
  ShowWrapped(record, backward);
  // Matches the slide length, so each step finishes before the next; the wheel advances once in
  // four calls.
  guest::Write32(record + kDelay, kAutoFrames);
  PageEvent(ctx, backward ? 4 : 5);
  ctx.eax = 0;
  guest::Return(ctx);
}
