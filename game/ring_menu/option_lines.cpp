// The option page's five lines: whether a line is offered in the current
// set-up mode, the move of the current line to the next offered one, and the
// layout and colouring of the line items for one display item.
#include "game/ring_menu/option_lines.h"
#include "game/ring_menu/items.h"
#include "game/ring_menu/ring_menu_records.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/image_table.h"

using namespace ring_menu;

namespace {

constexpr uint32_t kLines = 5;

// Which line table a mode reads: 0x5EFE4 picks by the layout.
constexpr uint32_t kOfferBlocks[] = {0x5EFE4, 0x5EFF9, 0x5F001, 0x5F009, 0x5F011, 0x5F019, 0x5F021};
constexpr guest::JumpTable kOfferCases{"ring menu offered lines", 0x5F024, kOfferBlocks};
constexpr uint32_t kOfferTables[] = {0x1442B4, 0x1442B4, 0x1442C8, 0x1442DC, 0x1442F0, 0x144304};
constexpr uint32_t kStagedTable = 0x1442A0;  // 0x5EFE4 without the forward layout
constexpr uint32_t kFirstMode = 2, kModes = 12;

constexpr uint32_t kLineBlocks[] = {0x5F103, 0x5F1F3, 0x5F221, 0x5F2AD, 0x5F2D1, 0x5F510,
                                    0x5F55B, 0x5F5F1, 0x5F614, 0x5F6A6, 0x5F6BE};
constexpr guest::JumpTable kLineCases{"ring menu option items", 0x5F6C8, kLineBlocks};
constexpr uint32_t kLineIndex = 0x5F6F4;  // byte per display item 1..20
constexpr uint32_t kDisplayItems = 20;

// The balance blocks set the percentages of ports 0 and 1, in address order.
constexpr guest::JumpTable kBalanceCases =
    guest::JumpTable::Ranked("ring menu balance", 0x5F708, 7, 0x5F2D1, 0x5F510);
constexpr int16_t kBalanceShares[7][2] = {{70, 130}, {80, 120}, {90, 110}, {100, 100},
                                          {110, 90}, {120, 80}, {130, 70}};

// Pictures of the game image.
namespace picture {
constexpr uint32_t kLine0 = 0x14D9C4, kPages = 0x14D9C8, kBalanceLabel = 0x14D9F4,
                   kChoice = 0x14D9F8, kLimit = 0x14DA0C, kBalanceLeft = 0x14DA28,
                   kBalanceRight = 0x14DA48, kMarker = 0x14DA4C;
// The pick limit's pictures, one per value 0..5; a saved limit past them
// selects none rather than the bytes that follow.
constexpr uint32_t kLimits = 6;
}  // namespace picture

constexpr uint32_t kOfferedTint = 0x60606000, kDimBase = 0x20202000, kDimTarget = 0x202020FF;
constexpr uint32_t kFadeFrames = 40, kHighlightFrames = 30;

uint32_t Offered(X86Context& ctx, uint32_t view_record, uint32_t line) {
  return guest::Call(ctx, sub_0005EFD0, {view_record}, {.ecx = line});
}

struct Bases {
  int32_t b, x0, y0, d, size;
};

Bases BasesOf(uint32_t view_record) {
  const uint32_t flags = guest::Read32(view_record + view::kLayout);
  const bool b = (flags & layout::kForward) != 0;
  return {b ? 1 : 0, b ? 320 : ((flags & layout::kOtherFirst) != 0 ? 160 : 464), b ? 300 : 194,
          b ? 0 : 8, b ? 20 : 24};
}

uint32_t ItemAt(uint32_t view_record, uint32_t offset) {
  return guest::Read32(view_record + offset);
}
// A table entry of 0 selects no picture: the item keeps the one it has.
void SetPicture(uint32_t it, uint32_t table_entry) {
  if (table_entry != 0) guest::Write32(it + ui::field::kText, guest::Read32(table_entry));
}
void SetSize(uint32_t it, const Bases& bases) {
  guest::Write32(it + ui::field::kHeight, static_cast<uint32_t>(bases.size));
}
void Fade(uint32_t it, uint32_t from, uint32_t to, uint32_t frames) {
  Request(it, ui::channel::kFade);
  guest::Write32(it + ui::field::kColour, from);
  guest::Write32(it + ui::field::kTargetColour, to);
  guest::Write32(it + ui::field::kFadeFrames, frames);
}
uint32_t IndexedWord(uint32_t table, uint32_t index) {
  return table + 4 * index;
}

// The picture entry of the pick limit, or 0 for a limit past the table.
uint32_t LimitPicture(uint32_t limit) {
  return limit < picture::kLimits ? IndexedWord(picture::kLimit, limit) : 0;
}

// A plain line: label at x0 - 9G, dark grey unless offered.
void PlainLine(X86Context& ctx, uint32_t view_record, uint32_t line, int32_t y,
               uint32_t picture_entry, const Bases& bases) {
  const uint32_t c = Offered(ctx, view_record, line) != 0 ? kOfferedTint : 0;
  const uint32_t it = ItemAt(view_record, view::kOptionLines + 4 * line);
  SetScreenX(it, bases.x0 - 9 * Size100(it));
  SetSize(it, bases);
  SetScreenY(it, y);
  Fade(it, c + kDimBase, c + kDimTarget, kFadeFrames);
  SetPicture(it, picture_entry);
}

void LineZero(uint32_t view_record, const Bases& bases) {
  const uint32_t line = ItemAt(view_record, view::kOptionLines);
  SetScreenX(line, bases.x0 - 9 * Size100(line));
  SetScreenY(line, bases.b != 0 ? bases.y0 + 8 : bases.y0 - 12);
  SetSize(line, bases);
  Fade(line, 0xFF802000, 0xFF8020FF, kFadeFrames);
  SetPicture(line, picture::kLine0);
  const uint32_t left = ItemAt(view_record, view::kOptionMarker0);
  const int32_t g = Size100(left);
  SetScreenX(left, bases.x0 + g);
  // The marker faces the other way on every redraw.
  SetSize100(left, -g);
  guest::Write32(left + ui::field::kColour, 0xFF8020FF);
  SetSize(left, bases);
  SetPicture(left, picture::kMarker);
  Hide(left);
  const uint32_t right = ItemAt(view_record, view::kOptionMarker1);
  SetScreenX(right, bases.x0 + 9 * Size100(right));
  guest::Write32(right + ui::field::kColour, 0xFF8020FF);
  SetSize(right, bases);
  SetPicture(right, picture::kMarker);
  Hide(right);
}

// false when an unknown balance block took over the rest of the routine.
bool BalanceLine(X86Context& ctx, uint32_t view_record, const Bases& bases) {
  const uint32_t s = guest::Read32(image::kBalance);
  uint32_t c1 = kDimTarget, c2 = kDimTarget, c3 = kDimTarget;
  if (Offered(ctx, view_record, 2) != 0) {
    c1 = 0x808080FF, c2 = 0xFF4040FF, c3 = 0x4040FFFF;
    if (s - 1 <= 6) {
      const int c = kBalanceCases.Case(s - 1);
      if (c == guest::JumpTable::kUnknown) {
        kBalanceCases.Jump(ctx, s - 1);
        return false;
      }
      for (uint32_t p = 0; p < 2; ++p)
        guest::Write16(match_setup::PortRecord(p) + match_setup::port::kPercentage,
                       static_cast<uint16_t>(kBalanceShares[c][p]));
    }
  }
  const int32_t y = (bases.b != 0 ? bases.y0 + 48 : bases.y0 + 36) + 2 * bases.d;
  const uint32_t label = ItemAt(view_record, view::kOptionLines + 8);
  SetScreenX(label, bases.x0 - 9 * Size100(label));
  SetSize(label, bases);
  SetScreenY(label, y);
  Fade(label, c1 - 255, c1, kFadeFrames);
  SetPicture(label, picture::kBalanceLabel);
  const uint32_t left = ItemAt(view_record, view::kBalanceLeft);
  SetScreenX(left, bases.x0 + Size100(left));
  SetSize(left, bases);
  SetScreenY(left, y);
  Fade(left, c2 - 255, c2, kFadeFrames);
  SetPicture(left, IndexedWord(picture::kBalanceLeft, s));
  const uint32_t mark = ItemAt(view_record, view::kBalanceMark);
  SetScreenX(mark, bases.x0 + static_cast<int32_t>(s + 1) * Size100(mark));
  SetSize(mark, bases);
  SetScreenY(mark, bases.y0 + 12 * bases.b + 2 * bases.d + 36);
  Fade(mark, c3 - 255, c3, kFadeFrames);
  SetPicture(mark, picture::kBalanceRight - 4 * s);
  return true;
}

// false when an unknown block took over the rest of the routine.
bool LayOut(X86Context& ctx, uint32_t state_record, uint32_t view_record, uint32_t display) {
  if (display - 1 >= kDisplayItems) return true;
  const Bases bases = BasesOf(view_record);
  const uint32_t index = guest::ByteTableEntry(kLineIndex, display - 1);
  const uint32_t page = guest::Read32(state_record + state::kCurrentPage);
  const uint32_t choice = guest::Read32(kSetupChoice), limit = guest::Read32(kPickLimit);
  switch (kLineCases.Case(index)) {
    case 0:
      LineZero(view_record, bases);
      return true;
    case 1: {
      const uint32_t it = ItemAt(view_record, view::kOptionLines);
      Fade(it, 0xFFFFFFFF, 0x808080FF, kHighlightFrames);
      return true;
    }
    case 2:
      PlainLine(ctx, view_record, 1,
                (bases.b != 0 ? bases.y0 + bases.d + 16 : bases.y0 + bases.d) + 12,
                IndexedWord(picture::kPages, page), bases);
      return true;
    case 3:
      SetPicture(ItemAt(view_record, view::kOptionLines + 4), IndexedWord(picture::kPages, page));
      return true;
    case 4:
      return BalanceLine(ctx, view_record, bases);
    case 5: {
      const uint32_t s = guest::Read32(image::kBalance);
      SetPicture(ItemAt(view_record, view::kBalanceLeft), IndexedWord(picture::kBalanceLeft, s));
      const uint32_t mark = ItemAt(view_record, view::kBalanceMark);
      SetScreenX(mark, bases.x0 + static_cast<int32_t>(s + 1) * Size100(mark));
      SetPicture(mark, picture::kBalanceRight - 4 * s);
      return true;
    }
    case 6:
      PlainLine(ctx, view_record, 3,
                bases.b != 0 ? bases.y0 + 3 * bases.d + 68 : bases.y0 + 3 * bases.d + 60,
                IndexedWord(picture::kChoice, choice), bases);
      return true;
    case 7:
      SetPicture(ItemAt(view_record, view::kOptionLines + 12),
                 IndexedWord(picture::kChoice, choice));
      return true;
    case 8:
      PlainLine(ctx, view_record, 4, bases.y0 + 4 * bases.d + 4 * bases.b + 84, LimitPicture(limit),
                bases);
      return true;
    case 9:
      SetPicture(ItemAt(view_record, view::kOptionLines + 16), LimitPicture(limit));
      return true;
    case 10:
      return true;
    default:
      kLineCases.Jump(ctx, index);
      return false;
  }
}

}  // namespace

// Offered: ecx = line 0..4, [esp+4] = RingMenuView -> eax the line's value
// in the current mode, 0 when not offered.
GUEST_FUNCTION(0005EFD0) {
  const uint32_t line = ctx.ecx, view_record = guest::Arg(ctx, 0);
  const uint32_t index = guest::Read32(match_setup::kMode) - kFirstMode;
  ctx.eax = 0;
  if (index < kModes) {
    const int c = kOfferCases.Case(index);
    if (c == guest::JumpTable::kUnknown) return kOfferCases.Jump(ctx, index);
    const bool staged =
        c == 0 && (guest::Read32(view_record + view::kLayout) & layout::kForward) == 0;
    if (c < 6) ctx.eax = guest::Read32((staged ? kStagedTable : kOfferTables[c]) + 4 * line);
  }
  guest::Return(ctx);
}

// Next offered line: edx = RingMenuView, esi = step (+1 or -1) -> eax 0.
// The game turns for ever when no line is offered; after one turn the line
// stays where it was.
GUEST_FUNCTION(0005F060) {
  const uint32_t view_record = ctx.edx;
  const int32_t step = static_cast<int32_t>(ctx.esi);
  const uint32_t at = view_record + view::kOptionLine;
  const int32_t start = Int(at);
  int32_t line = start;
  bool found = false;
  for (uint32_t turn = 0; turn < kLines && !found; ++turn) {
    line += step;
    if (line < 0) line = 4;
    if (line > 4) line = 0;
    found = Offered(ctx, view_record, static_cast<uint32_t>(line)) != 0;
  }
  SetInt(at, found ? line : start);
  ctx.eax = 0;
  guest::Return(ctx);
}

// Option items: [esp+4] = RingMenuState, [esp+8] = display item 1..20,
// edx = RingMenuView -> eax 0.
GUEST_FUNCTION(0005F0B0) {
  const uint32_t view_record = ctx.edx;
  if (!LayOut(ctx, guest::Arg(ctx, 0), view_record, guest::Arg(ctx, 1))) return;
  ctx.eax = 0;
  guest::Return(ctx);
}
