// The option page the driving port works once the picks are made: up and
// down choose a line, left and right change its value, a confirm press ends
// the page. Every change sets the step routine's countdown, so the next few
// steps only count down while the items animate.
#include "game/match_setup/neighbours.h"
#include "game/match_setup/setup_block.h"
#include "game/ring_menu/items.h"
#include "game/ring_menu/menu_messages.h"
#include "game/ring_menu/option_lines.h"
#include "game/ring_menu/ring_menu_records.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/image_table.h"

// The step routine reads the driving port's pad and sends a vertical press to the line mover and
// the line refresh, and a horizontal press to the value routine. That routine edits the value
// behind the current line, redraws its item and, for a page change, starts the caption slide. They
// share the view record, which holds the current line, the layout flags and the countdown, and the
// state record, which holds the pages. A value is stored before the routine that draws it is
// called, because the drawing code reads it back from memory.
GUEST_DECLARE(0005EF30);
GUEST_DECLARE(0005F060);
GUEST_DECLARE(00067980);
GUEST_DECLARE(00067A80);
GUEST_DECLARE(00068310);

using namespace ring_menu;

namespace {

// Each direction is the same bit in both halves of the repeat word, so either half triggers it.
// kVertical and kHorizontal are the unions of their two directions.
constexpr uint32_t kUp = 0x10001, kDown = 0x20002, kVertical = 0x30003;
constexpr uint32_t kLeft = 0x40004, kRight = 0x80008, kHorizontal = 0xC000C;
constexpr uint32_t kConfirm = 0x510;
constexpr uint32_t kLineSound = 7, kValueSound = 8;
// These match the frame counts of the animations they cover: 4 for the marker pulse and line
// fades, 20 for the page slide. Change them together.
constexpr int32_t kChangeDelay = 4, kSlideDelay = 20;
constexpr uint32_t kBroadcastRefresh = 10, kBroadcastSlide = 6;
constexpr uint32_t kPageFlag = 0x2000;  // which caption item is on screen

constexpr uint32_t kValueBlocks[] = {0x6837D, 0x683DD, 0x6852D, 0x68570};
constexpr guest::JumpTable kValueCases{"ring menu option values", 0x685D0, kValueBlocks};
constexpr uint32_t kBalanceBlocks[] = {0x6842B, 0x68450, 0x68475, 0x6849A,
                                       0x684BE, 0x684E3, 0x68508};
constexpr guest::JumpTable kBalanceCases{"ring menu balance level", 0x685E0, kBalanceBlocks};
// Rows are indexed by the block number that Case returns, in the order of kBalanceBlocks, not by
// the balance level. Each row holds the percentages of ports 0 and 1 and adds up to 200.
constexpr int16_t kShares[7][2] = {{70, 130}, {80, 120}, {90, 110}, {100, 100},
                                   {110, 90}, {120, 80}, {130, 70}};
constexpr uint32_t kChoicePictures = 0x14D9F8, kLimitPictures = 0x14DA0C;
constexpr uint32_t kPagePictures = 0x14DC0C, kPageBytes = 0x144340;

uint32_t ItemAt(uint32_t view_record, uint32_t offset) {
  return guest::Read32(view_record + offset);
}
// A later call replaces the value rather than adding to it, so a page change first sets 4 and the
// slide then makes it 20.
void SetCountdown(uint32_t view_record, int32_t frames) {
  SetInt(view_record + view::kCounters + 8, frames);
}
void Sound(X86Context& ctx, uint32_t parameter) {
  match_setup::PostMenuSound(ctx, parameter);
}
// Overshoot lands on the opposite end, however large it is: with limits 0 and 4, both 5 and 9 give
// 0, and -1 gives 4.
int32_t Wrap(int32_t v, int32_t low, int32_t high) {
  return v < low ? high : v > high ? low : v;
}
void Refresh(X86Context& ctx, uint32_t state_record, uint32_t view_record) {
  guest::Call(ctx, sub_00067980, {state_record, 0}, {.edx = view_record});
}

// 0 = none, else the direction of the move.
int32_t Vertical(uint32_t pad) {
  // Horizontal makes the mirrored test, so a diagonal press moves neither the line nor the value.
  if ((pad & kHorizontal) != 0) return 0;
  if ((pad & kUp) != 0) return -1;
  if ((pad & kDown) != 0) return 1;
  return 0;
}
int32_t Horizontal(uint32_t pad) {
  if ((pad & kVertical) != 0) return 0;
  if ((pad & kRight) != 0) return 1;
  if ((pad & kLeft) != 0) return -1;
  return 0;
}

uint32_t PageStep(X86Context& ctx, uint32_t state_record, uint32_t view_record) {
  const int32_t driver = Int(state_record + state::kDrivingPort);
  // The port indexes the pad states below, so a negative or too large one ends the step with 0 and
  // the page stays open.
  if (driver < 0 || driver >= static_cast<int32_t>(kPorts)) return 0;
  const uint32_t pad_at =
      match_setup::kPadStates + match_setup::kPadStateSize * static_cast<uint32_t>(driver);
  const int32_t v = Vertical(guest::Read32(pad_at + match_setup::pad::kRepeat));
  if (v != 0) {
    Sound(ctx, kLineSound);
    // The mover only stores the new line in the view; the refresh after it recolours the lines and
    // places the markers.
    guest::Call(ctx, sub_0005F060, {state_record},
                {.edx = view_record, .esi = static_cast<uint32_t>(v)});
    Refresh(ctx, state_record, view_record);
  }
  const int32_t h = Horizontal(guest::Read32(pad_at + match_setup::pad::kRepeat));
  // A value change ends the step here, so a confirm press in the same step is not looked at. The
  // value routine normally returns 0, which keeps the page open.
  if (h != 0)
    return guest::Call(ctx, sub_00068310, {view_record},
                       {.eax = state_record, .edi = static_cast<uint32_t>(h)}) != 0
               ? 1
               : 0;
  // Any one of the three bits in kConfirm is enough.
  if ((guest::Read16(pad_at + match_setup::pad::kPressed) & kConfirm) == 0) return 0;
  // Only the forward layout asks this routine for consent; a result of 0 plays the refusal sound
  // and leaves the page open.
  if ((guest::Read32(view_record + view::kLayout) & layout::kForward) != 0 &&
      guest::Call(ctx, sub_0005EF30, {}, {.esi = state_record}) == 0) {
    Sound(ctx, sound::kRefuse);
    return 0;
  }
  Sound(ctx, sound::kConfirm);
  SetInt(view_record + view::kOptionLine, 0);
  Refresh(ctx, state_record, view_record);
  const uint32_t line0 = ItemAt(view_record, view::kOptionLines);
  Request(line0, ui::channel::kFade);
  guest::Write32(line0 + ui::field::kColour, 0xFFFFFFFF);
  guest::Write32(line0 + ui::field::kTargetColour, 0x808080FF);
  guest::Write32(line0 + ui::field::kFadeFrames, 30);
  return 1;
}

void Pulse(uint32_t marker) {
  // The target is taken before the width is doubled, so a width of 100 starts at 200 and shrinks
  // back to 100. A mirrored marker's negative width keeps its sign. Pulsing again before the
  // frames run out would take a still widened size as the target.
  guest::Write32(marker + ui::field::kTargetWidth, guest::Read32(marker + ui::field::kWidth));
  SetSize100(marker, 2 * Size100(marker));
  guest::Write32(marker + ui::field::kTargetHeight, guest::Read32(marker + ui::field::kHeight));
  guest::Write32(marker + ui::field::kTargetColour, 0xFF8020FF);
  guest::Write32(marker + ui::field::kColour, 0xFFFFFFFF);
  guest::Write32(marker + ui::field::kSizeFrames, 4);
  guest::Write32(marker + ui::field::kFadeFrames, 4);
  Request(marker, ui::channel::kFade | ui::channel::kSize);
}

// Block 0x6837D's page walk; after a whole turn of hidden pages the page
// stays where it was.
void NextPage(uint32_t state_record, int32_t d) {
  const uint32_t pages = guest::Read32(state_record + state::kPages);
  const int32_t count = Int(state_record + state::kPageCount);
  const uint32_t at = state_record + state::kCurrentPage;
  const int32_t start = Int(at);
  int32_t page = start;
  // The walk takes at most one full turn, ending on the starting page. With three pages and page 1
  // hidden, a step of +1 from page 0 skips 1 and stores 2. A count of 0 skips the loop.
  for (int32_t turn = 0; turn < count; ++turn) {
    page = Wrap(page + d, 0, count - 1);
    if ((guest::Read32(pages + 4 * static_cast<uint32_t>(page)) & kEntryHidden) == 0) {
      SetInt(at, page);
      return;
    }
  }
  SetInt(at, start);
}

// false when an unknown block took over the routine.
bool ChangeValue(X86Context& ctx, uint32_t state_record, uint32_t view_record, int32_t d) {
  if (d != 0) Pulse(ItemAt(view_record, d < 0 ? view::kOptionMarker0 : view::kOptionMarker1));
  SetCountdown(view_record, kChangeDelay);
  const int32_t line = Int(view_record + view::kOptionLine);
  if (line < 1 || line > 4) return true;
  const uint32_t index = static_cast<uint32_t>(line - 1);
  const int c = kValueCases.Case(index);
  if (c == guest::JumpTable::kUnknown) {
    kValueCases.Jump(ctx, index);
    return false;
  }
  Sound(ctx, kValueSound);
  switch (c) {
    case 0:
      // The new page must be stored first, because the item layout and the slide both read the
      // current page from the state.
      NextPage(state_record, d);
      guest::Call(ctx, sub_0005F0B0, {state_record, 1}, {.edx = view_record});
      guest::Call(ctx, sub_00067A80, {static_cast<uint32_t>(d)},
                  {.ecx = view_record, .esi = state_record});
      return true;
    case 1: {
      int32_t level = Int(image::kBalance) + d;
      // The balance stops at its ends instead of wrapping: level 7 stays 7 on a right press. The
      // range 1..7 also keeps the table entry below within 0..6.
      level = level < 1 ? 1 : level > 7 ? 7 : level;
      SetInt(image::kBalance, level);
      const uint32_t entry = static_cast<uint32_t>(level - 1);
      const int b = kBalanceCases.Case(entry);
      if (b == guest::JumpTable::kUnknown) {
        kBalanceCases.Jump(ctx, entry);
        return false;
      }
      for (uint32_t p = 0; p < 2; ++p)
        guest::Write16(match_setup::PortRecord(p) + match_setup::port::kPercentage,
                       static_cast<uint16_t>(kShares[b][p]));
      guest::Call(ctx, sub_0005F0B0, {state_record, 2}, {.edx = view_record});
      return true;
    }
    case 2: {
      const int32_t v = Wrap(Int(kSetupChoice) + d, 0, 4);
      SetInt(kSetupChoice, v);
      guest::Write32(ItemAt(view_record, view::kOptionLines + 12) + ui::field::kText,
                     guest::Read32(kChoicePictures + 4 * static_cast<uint32_t>(v)));
      return true;
    }
    default: {
      // The limit wraps within 1..5, so 0 cannot be chosen here. Wrapping also pulls a larger
      // stored value back into range before it indexes the pictures.
      const int32_t v = Wrap(Int(kPickLimit) + d, 1, 5);
      SetInt(kPickLimit, v);
      guest::Write32(ItemAt(view_record, view::kOptionLines + 16) + ui::field::kText,
                     guest::Read32(kLimitPictures + 4 * static_cast<uint32_t>(v)));
      return true;
    }
  }
}

}  // namespace

// Page step: [esp+4] = RingMenuState, ecx = RingMenuView, eax = the script
// word (not read) -> eax 1 when the page was confirmed.
GUEST_FUNCTION(00068600) {
  ctx.eax = PageStep(ctx, guest::Arg(ctx, 0), ctx.ecx);
  guest::Return(ctx);
}

// Value change: eax = state, edi = direction, [esp+4] = view -> eax 0.
GUEST_FUNCTION(00068310) {
  // On false the guest block has taken over, so eax must be left alone and the return must not be
  // done twice.
  if (!ChangeValue(ctx, ctx.eax, guest::Arg(ctx, 0), static_cast<int32_t>(ctx.edi))) return;
  ctx.eax = 0;
  guest::Return(ctx);
}

// Page slide: ecx = view, esi = state, [esp+4] = direction -> eax 0.
GUEST_FUNCTION(00067A80) {
  const uint32_t view_record = ctx.ecx, state_record = ctx.esi;
  // Any direction other than 1 slides backwards.
  const bool next = guest::Arg(ctx, 0) == 1;
  const int32_t out = next ? -320 : 320, in = next ? 320 : -320;
  const uint32_t flags = guest::Read32(view_record + view::kLayout);
  // The flag flips on each slide, so the two caption items swap roles: when it was set, caption 1
  // leaves and caption 0 enters.
  guest::Write32(view_record + view::kLayout, flags ^ kPageFlag);
  const bool was_set = (flags & kPageFlag) != 0;
  const uint32_t leaving = ItemAt(view_record, was_set ? view::kPageCaption1 : view::kPageCaption0);
  const uint32_t entering =
      ItemAt(view_record, was_set ? view::kPageCaption0 : view::kPageCaption1);
  const uint32_t page = guest::Read32(state_record + state::kCurrentPage);
  const uint32_t picture = ItemAt(view_record, view::kPagePicture);
  guest::Write32(picture + ui::field::kColour, 0);
  guest::Write32(picture + ui::field::kTargetColour, 0xFFFFFFFF);
  guest::Write32(picture + ui::field::kText, guest::Read32(kPagePictures + 4 * page));
  guest::Write32(picture + ui::field::kFadeFrames, 20);
  Request(picture, ui::channel::kFade);
  // These are 320 and 160 in 16.16. Going to the next page, the old caption moves from 320 to 0
  // while the new one comes from 640 to 320; the unsigned sum wraps to give the 0.
  constexpr uint32_t kCentreX = 0x1400000, kCaptionY = 0xA00000;
  guest::Write32(leaving + ui::field::kX, kCentreX);
  guest::Write32(leaving + ui::field::kTargetX, (static_cast<uint32_t>(out) << 16) + kCentreX);
  guest::Write32(leaving + ui::field::kY, kCaptionY);
  guest::Write32(leaving + ui::field::kTargetY, kCaptionY);
  guest::Write32(leaving + ui::field::kMoveFrames, 20);
  Request(leaving, ui::channel::kEasedMove);
  // One byte per page selects both texture and palette of the entering caption; the leaving one
  // keeps its own.
  const uint8_t byte = guest::Read8(kPageBytes + page);
  guest::Write8(entering + ui::field::kPage, 4);
  guest::Write8(entering + ui::field::kTexture, byte);
  guest::Write8(entering + ui::field::kPalette, byte);
  guest::Write32(entering + ui::field::kX, (static_cast<uint32_t>(in) << 16) + kCentreX);
  guest::Write32(entering + ui::field::kTargetX, kCentreX);
  guest::Write32(entering + ui::field::kY, kCaptionY);
  guest::Write32(entering + ui::field::kTargetY, kCaptionY);
  guest::Write32(entering + ui::field::kMoveFrames, 20);
  Request(entering, ui::channel::kEasedMove);
  SetCountdown(view_record, kSlideDelay);
  BroadcastLaidOut(ctx, kBroadcastSlide);
  ctx.eax = 0;
  guest::Return(ctx);
}

// Line refresh: edx = view; its stack words are not read -> eax 0.
GUEST_FUNCTION(00067980) {
  const uint32_t view_record = ctx.edx;
  const int32_t current = Int(view_record + view::kOptionLine);
  for (uint32_t i = 0; i < 5; ++i) {
    // Lines that are not offered are skipped and keep the dark colours the layout gave them.
    if (guest::Call(ctx, sub_0005EFD0, {view_record}, {.ecx = i}) == 0) continue;
    const uint32_t it = ItemAt(view_record, view::kOptionLines + 4 * i);
    // No start colour is written, so the fade runs on from whatever colour the item has now.
    guest::Write32(it + ui::field::kTargetColour,
                   static_cast<int32_t>(i) == current ? 0xFF8020FF : 0x808080FF);
    guest::Write32(it + ui::field::kFadeFrames, 4);
    Request(it, ui::channel::kFade);
  }
  for (uint32_t m : {view::kOptionMarker0, view::kOptionMarker1}) {
    const uint32_t marker = ItemAt(view_record, m);
    if (current == 0) {
      Hide(marker);
      continue;
    }
    const bool forward = (guest::Read32(view_record + view::kLayout) & layout::kForward) != 0;
    const int32_t f = forward ? 0 : 8, g = forward ? 300 : 194,
                  line = forward ? current + 1 : current;
    const int32_t size = Int(marker + ui::field::kHeight);
    SetScreenY(marker, (size + f) * line + g - 12);
    Show(marker);
  }
  SetCountdown(view_record, kChangeDelay);
  BroadcastLaidOut(ctx, kBroadcastRefresh);
  ctx.eax = 0;
  guest::Return(ctx);
}
