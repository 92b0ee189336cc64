// The main menu's drum: eleven entries rolled so that the highlighted one
// sits in the middle at full size, the next two below and the last two above
// fading out, the rest invisible. Each entry has a text element and a second,
// coloured element; the element player animates every change made here.
#include "game/frontend/drum_layout.h"
#include "game/frontend/neighbours.h"
#include "game/frontend/options/option_pages.h"
#include "game/frontend/screen_record.h"
#include "game/frontend/screens.h"
#include "game/frontend/ui_anim_element.h"
#include "runtime/cpu/guest_call.h"

using namespace frontend;
using namespace frontend::ui_anim;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF00;
constexpr uint32_t kTextWidth = 20;
constexpr uint32_t kMoveFrames = 6, kFadeInFrames = 20;
constexpr uint32_t kPanelRed = 0x960000FF, kPanelBlue = 0x004E4BFF;

struct SlotValues {
  uint32_t first_y, first_alpha, height, second_y, second_alpha;
};
constexpr SlotValues kTop[] = {
    {330, 255, 20, 340, 255}, {352, 128, 15, 360, 128}, {369, 64, 7, 373, 64}, {378, 0, 7, 382, 0}};
constexpr SlotValues kHiddenSlot = {330, 0, 7, 330, 0};
constexpr SlotValues kBottom[] = {
    {295, 0, 7, 298, 0}, {304, 64, 7, 307, 64}, {313, 128, 15, 320, 128}};

void WriteSlot(uint32_t s, const SlotValues& v) {
  guest::Write32(drum::kFirstY + 4 * s, v.first_y << 16);
  guest::Write32(drum::kFirstAlpha + 4 * s, v.first_alpha);
  guest::Write32(drum::kHeight + 4 * s, v.height);
  guest::Write32(drum::kSecondY + 4 * s, v.second_y << 16);
  guest::Write32(drum::kSecondAlpha + 4 * s, v.second_alpha);
}

void WriteSlots(uint32_t n) {
  for (uint32_t s = 0; s < n; ++s) {
    if (s < 4) {
      WriteSlot(s, kTop[s]);
    } else if (s + 3 >= n) {
      WriteSlot(s, kBottom[s + 3 - n]);
    } else {
      WriteSlot(s, kHiddenSlot);
    }
  }
}

// The entry's colour for slot s of n: its own for the middle slot, else
// its R, G and B halved next to the middle and thirded further out, with the
// slot's second alpha.
uint32_t SlotColour(uint32_t entry, uint32_t s, uint32_t n) {
  const uint32_t c = guest::Read32(drum::kEntryColours + 4 * entry);
  if (s == 0) return c;
  const uint32_t divisor = (s == 1 || s == n - 1) ? 2 : 3;
  uint32_t out = drum::Slot(drum::kSecondAlpha, s) & 0xFF;
  for (uint32_t shift = 8; shift < 32; shift += 8)
    out |= (((c >> shift) & 0xFF) / divisor) << shift;
  return out;
}

struct Entry {
  uint32_t index, slot, text, second;
};

// Calls fn for every shown entry from the cursor on, with its slot.
template <typename Fn>
void ForEachShown(uint32_t record, Fn fn) {
  const uint32_t cursor = guest::Read32(record + screen::kCursor);
  uint32_t s = 0;
  for (uint32_t k = 0; k < screen::kEntries; ++k) {
    uint32_t i = cursor + k;
    if (i >= screen::kEntries) i -= screen::kEntries;
    if (!drum::EntryShown(i)) continue;
    fn(Entry{i, s, guest::Read32(screen::EntryText(record, i)),
             guest::Read32(screen::EntryLabel(record, i))});
    ++s;
  }
}

uint32_t WithAlpha(uint32_t colour, uint32_t alpha) {
  return (colour & ~0xFFu) | (alpha & 0xFF);
}

// The second element's track: the centre track in the middle, the other
// track elsewhere.
void GiveTrack(uint32_t record, const Entry& e) {
  const uint32_t track =
      guest::Read32(record + (e.slot == 0 ? screen::kCentreTrack : screen::kOtherTrack));
  Set(e.second, field::kTrackStart, track);
  Set(e.second, field::kTrackCursor, track);
  Set(e.second, field::kWait, 0);
}

// The middle entry's second element gets its colour at once, the others a
// target colour.
void Recolour(uint32_t record, const Entry& e, uint32_t n) {
  Set(e.second, e.slot == 0 ? field::kColour : field::kTargetColour,
      SlotColour(e.index, e.slot, n));
  GiveTrack(record, e);
}

// Both elements straight onto their slot: the text with its entry's text,
// the second element at its slot's y and height.
void PutOnSlot(const Entry& e) {
  Set(e.text, field::kX, 0);
  Set(e.text, field::kY, drum::Slot(drum::kFirstY, e.slot));
  Set(e.text, field::kWidth, kTextWidth);
  Set(e.text, field::kHeight, drum::Slot(drum::kHeight, e.slot));
  Set(e.text, field::kText, guest::Read32(drum::kEntryTexts + 4 * e.index));
  ClearBits(e.text, field::kFlags, flag::kHidden);
  Set(e.second, field::kY, drum::Slot(drum::kSecondY, e.slot));
  Set(e.second, field::kHeight, drum::Slot(drum::kHeight, e.slot));
}

// Places the drum at once, then waits `delay` frames and tells the screen.
void Place(X86Context& ctx, uint32_t record, uint32_t delay, uint32_t parameter) {
  guest::Call(ctx, sub_00083540);
  const uint32_t n = guest::Read32(drum::kCount);
  ForEachShown(record, [&](const Entry& e) {
    PutOnSlot(e);
    const uint32_t colour = kWhite | drum::Slot(drum::kFirstAlpha, e.slot);
    Set(e.text, field::kColour, colour);
    Set(e.text, field::kTargetColour, colour);
    Set(e.second, field::kColour, SlotColour(e.index, e.slot, n));
    GiveTrack(record, e);
    ClearBits(e.second, field::kFlags, flag::kHidden | flag::kTrackStopped);
  });
  guest::Write32(record + screen::kDelay, delay);
  ScreenEvent(ctx, parameter);
  ctx.eax = 0;
  guest::Return(ctx);
}

void FadePanels(uint32_t record) {
  for (uint32_t p = 0; p < screen::kPanelCount; ++p) {
    const uint32_t panel = guest::Read32(record + screen::kPanels + 4 * p);
    Set(panel, field::kTargetColour, p < 4 ? kPanelRed : kPanelBlue);
    Set(panel, field::kFadeFrames, kFadeInFrames);
    SetBits(panel, field::kChannels, channel::kFade);
  }
}

// Back on the drum from another page: every entry fades to its slot colour.
void FadeBackSecond(uint32_t record, const Entry& e, uint32_t n) {
  Recolour(record, e, n);
  Set(e.second, field::kFadeFrames, kFadeInFrames);
  SetBits(e.second, field::kChannels, channel::kFade);
  ClearBits(e.second, field::kFlags, flag::kHidden | flag::kTrackStopped);
}

void BackFromPanel(X86Context& ctx, uint32_t record) {
  guest::Call(ctx, sub_00083540);
  const uint32_t n = guest::Read32(drum::kCount);
  ForEachShown(record, [&](const Entry& e) {
    Set(e.text, field::kTargetColour,
        WithAlpha(Get(e.text, field::kTargetColour), drum::Slot(drum::kFirstAlpha, e.slot)));
    Set(e.text, field::kFadeFrames, kFadeInFrames);
    SetBits(e.text, field::kChannels, channel::kFade);
    ClearBits(e.text, field::kFlags, flag::kHidden);
    FadeBackSecond(record, e, n);
  });
  guest::Call(ctx, sub_00084E40, {}, {.eax = 0, .esi = record});
  FadePanels(record);
  guest::Write32(record + screen::kDelay, kFadeInFrames);
  ScreenEvent(ctx, 11);
  ctx.eax = 0;
  guest::Return(ctx);
}

}  // namespace

// The slot tables for the entries now shown; slots past the count keep the
// values of the full drum.
GUEST_FUNCTION(00083540) {
  uint32_t n = 8;
  for (uint32_t e = 7; e <= 9; ++e) n += drum::EntryShown(e) ? 1 : 0;
  guest::Write32(drum::kCount, n);
  WriteSlots(screen::kEntries);
  WriteSlots(n);
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(000839A0) {
  Place(ctx, ctx.ebx, 12, 2);
}

GUEST_FUNCTION(00083B70) {
  Place(ctx, ctx.ebx, 0, 15);
}

// Moves to the slots of a new cursor over six frames, with the tables of the
// last layout.
GUEST_FUNCTION(00083D40) {
  const uint32_t record = ctx.ebx;
  const uint32_t n = guest::Read32(drum::kCount);
  const uint32_t moving = channel::kMove | channel::kFade | channel::kSize;
  ForEachShown(record, [&](const Entry& e) {
    Set(e.text, field::kTargetX, 0);
    Set(e.text, field::kTargetY, drum::Slot(drum::kFirstY, e.slot));
    Set(e.text, field::kTargetColour,
        WithAlpha(Get(e.text, field::kTargetColour), drum::Slot(drum::kFirstAlpha, e.slot)));
    Set(e.text, field::kTargetWidth, kTextWidth);
    Set(e.text, field::kTargetHeight, drum::Slot(drum::kHeight, e.slot));
    for (uint32_t f : {field::kMoveFrames, field::kFadeFrames, field::kSizeFrames})
      Set(e.text, f, kMoveFrames);
    SetBits(e.text, field::kChannels, moving);

    Set(e.second, field::kTargetX, Get(e.second, field::kX));
    Set(e.second, field::kTargetY, drum::Slot(drum::kSecondY, e.slot));
    Recolour(record, e, n);
    Set(e.second, field::kTargetWidth, Get(e.second, field::kWidth));
    Set(e.second, field::kTargetHeight, drum::Slot(drum::kHeight, e.slot));
    ClearBits(e.second, field::kFlags, flag::kTrackStopped);
    for (uint32_t f : {field::kMoveFrames, field::kFadeFrames, field::kSizeFrames})
      Set(e.second, f, kMoveFrames);
    SetBits(e.second, field::kChannels, moving);
  });
  guest::Write32(record + screen::kRepeatDelay, kMoveFrames);
  ScreenEvent(ctx, 3);
  ctx.eax = 0;
  guest::Return(ctx);
}

// Back from the options: eax 0 lays the drum out again fading in; the
// panels fade back to their colours either way.
GUEST_FUNCTION(00084010) {
  const uint32_t record = ctx.ecx;
  if (ctx.eax == 0) {
    guest::Call(ctx, sub_00083540);
    const uint32_t n = guest::Read32(drum::kCount);
    ForEachShown(record, [&](const Entry& e) {
      PutOnSlot(e);
      Set(e.text, field::kColour, kWhite);
      Set(e.text, field::kTargetColour, kWhite | drum::Slot(drum::kFirstAlpha, e.slot));
      Set(e.text, field::kFadeFrames, kFadeInFrames);
      SetBits(e.text, field::kChannels, channel::kFade);
      FadeBackSecond(record, e, n);
    });
    guest::Write32(record + screen::kDelay, kFadeInFrames);
    ScreenEvent(ctx, 5);
  }
  FadePanels(record);
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(000850E0) {
  BackFromPanel(ctx, ctx.ecx);
}
