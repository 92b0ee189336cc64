// The widgets of an options page's highlighted row: the two help lines at
// the bottom, the value arrows beside the value and the row colours. They
// work on the elements of a ScreenRecord, or on one port's half of the
// controller settings record (page 2), and choose page-specific texts and
// positions through tables of the game image.
#include "game/frontend/options/page_widgets.h"
#include "game/match_setup/setup_block.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/image_table.h"

using namespace frontend::options;
namespace field = frontend::ui_anim::field;
namespace channel = frontend::ui_anim::channel;

namespace frontend::options {

// The screen record wins when both records are given; with neither, every field stays 0, which the
// caller detects by the zero arrows. Page, row and arrows are read as values, while input_delay
// and countdown are the addresses of words that PulseArrow and SlideIn write later.
OptionRows RowsOf(uint32_t screen_record, uint32_t port_menu_record, uint32_t port) {
  OptionRows r{};
  if (screen_record != 0) {
    r.page = guest::Read32(screen_record + page::kPage);
    r.row = static_cast<int32_t>(guest::Read32(screen_record + page::kCursorRow));
    r.left = guest::Read32(screen_record + page::kLeftArrow);
    r.right = guest::Read32(screen_record + page::kRightArrow);
    r.input_delay = screen_record + page::kInputDelay;
    r.countdown = screen_record + page::kCountdown;
  } else if (port_menu_record != 0) {
    r.page = guest::Read32(port_menu_record + port_menu::kPage);
    r.row =
        static_cast<int32_t>(guest::Read32(port_menu_record + port_menu::kCursorRow + 4 * port));
    // Each port owns a left and right arrow pointer side by side, hence 8 bytes per port here but
    // 4 for the single words such as the cursor row.
    r.left = guest::Read32(port_menu_record + port_menu::kLeftArrow + 8 * port);
    r.right = guest::Read32(port_menu_record + port_menu::kRightArrow + 8 * port);
    r.input_delay = port_menu_record + port_menu::kInputDelay + 4 * port;
    r.countdown = port_menu_record + port_menu::kCountdown + 4 * port;
  }
  return r;
}

// Current and target colour are set alike, so no colour difference is left for a fade to cover.
void SetColours(uint32_t element, uint32_t colour) {
  guest::Write32(element + field::kColour, colour);
  guest::Write32(element + field::kTargetColour, colour);
}

// The stored flag means hidden, so showing clears the bit and hiding sets it; the element's other
// flags are kept.
void Show(uint32_t element, bool shown) {
  const uint32_t flags = guest::Read32(element + field::kFlags);
  guest::Write32(element + field::kFlags, shown ? flags & ~frontend::ui_anim::flag::kHidden
                                                : flags | frontend::ui_anim::flag::kHidden);
}

// A nonzero limit word means the value could not step further: the arrow just turns white.
// Otherwise the arrow jumps to double width in white and gets its old width and orange as targets
// over 4 frames, while input_delay is set to 4.
void PulseArrow(const OptionRows& r, bool left) {
  const uint32_t pulsed = left ? r.left : r.right, other = left ? r.right : r.left;
  if (guest::Read32(kArrowLimitWord) != 0) {
    SetColours(pulsed, kWhite);
  } else {
    // The old width has to be saved as the target before it is doubled. Widths are signed values
    // in unsigned words, and the wrap keeps that right: a left arrow of -18 starts at -36 and
    // returns to -18.
    const uint32_t width = guest::Read32(pulsed + field::kWidth);
    guest::Write32(pulsed + field::kTargetWidth, width);
    guest::Write32(pulsed + field::kWidth, width * 2);
    guest::Write32(pulsed + field::kTargetHeight, guest::Read32(pulsed + field::kHeight));
    guest::Write32(pulsed + field::kColour, kWhite);
    guest::Write32(pulsed + field::kTargetColour, kOrange);
    guest::Write32(pulsed + field::kSizeFrames, 4);
    guest::Write32(pulsed + field::kFadeFrames, 4);
    guest::Write32(pulsed + field::kChannels,
                   guest::Read32(pulsed + field::kChannels) | channel::kFade | channel::kSize);
    guest::Write32(r.input_delay, 4);
  }
  SetColours(other, kOrange);
  // The limit word is used up here, so one limit hit affects a single pulse or ShowAt call.
  guest::Write32(kArrowLimitWord, 0);
}

}  // namespace frontend::options

namespace {

// Shared by the help line fade, the arrows' slide and the countdown started with that slide.
constexpr uint32_t kFadeFrames = 20;

// ---- help lines ----

constexpr uint32_t kHelpBodies[] = {0x7F416, 0x7F4C8, 0x7F558, 0x7F66E,
                                    0x7F8E1, 0x7F6FE, 0x7F78E, 0x7F81E};
constexpr guest::JumpTable kHelpPages{"option help lines", 0x7F920, kHelpBodies};
// Text tables of the bodies 0, 1, 3, 5, 8, 9 (cases 0, 1, 3, 5, 6, 7).
constexpr uint32_t kHelpTexts[] = {0x95DEAC, 0x95DEE8, 0,        0x95E268,
                                   0,        0x95E2B0, 0x95E2D8, 0x95E2F0};
// Hiding by page 0..5: a byte table over the hide body and the empty one.
constexpr guest::JumpTable kHelpHiding =
    guest::JumpTable::Ranked("option help hiding", 0x7F948, 2, 0x7F330, 0x7F960);
constexpr uint32_t kHelpHideBytes = 0x7F950;

void FadeIn(uint32_t line, int32_t x, int32_t y, uint32_t text) {
  guest::Write32(line + field::kWidth, 24);
  guest::Write32(line + field::kHeight, 24);
  guest::Write32(line + field::kX, Fixed(x));
  guest::Write32(line + field::kY, Fixed(y));
  guest::Write32(line + field::kText, text);
  guest::Write32(line + field::kColour, kClearWhite);
  guest::Write32(line + field::kTargetColour, kWhite);
  guest::Write32(line + field::kFadeFrames, kFadeFrames);
  guest::Write32(line + field::kChannels, guest::Read32(line + field::kChannels) | channel::kFade);
  Show(line, true);
}

// A port's row selects its value through the game's table of 13 entries
// inside the routine; the bodies, in the order of the code, take the port's
// seven working button words in turn and then 0.
constexpr guest::JumpTable kRowValues = guest::JumpTable::Ranked(
    "option help row values", 0x7F8EC, port_menu::kRowCount, 0x7F330, 0x7F8EC);
// Also the case number of the body that yields 0: cases 0 to 6 name a button word, case 7 leaves
// the value at 0.
constexpr int kButtonWordBodies = 7;

// The row of a PortMenuRecord's port, or -1 for none the table covers.
int32_t PortRow(uint32_t menu, uint32_t port) {
  // The signed compare also rejects a negative cursor row, so callers may use a result of 0 to 12
  // as a table index without another check.
  if (menu == 0 || port > 1) return -1;
  const int32_t row = static_cast<int32_t>(guest::Read32(menu + port_menu::kCursorRow + 4 * port));
  return row >= 0 && row < static_cast<int32_t>(port_menu::kRowCount) ? row : -1;
}

// Page 2: port's two lines, the text by row and the row's button value v.
void ShowPortHelp(uint32_t menu, uint32_t port, uint32_t v) {
  constexpr uint32_t kTexts = 0x95DF28, kModeZero = 0x95E230, kModeFour = 0x95E238;
  const int32_t row = PortRow(menu, port);
  if (row < 0) return;
  const int32_t mode = static_cast<int32_t>(guest::Read32(match_setup::kMode));
  for (uint32_t k = 0; k < 2; ++k) {
    // Each row has 16 text pointers, two for each of 8 values. Row 3, value 5, second line gives 4
    // * (48 + 10 + 1) = 236, so the pointer is read at 0x95E014.
    uint32_t text = guest::Read32(kTexts + 4 * (16 * static_cast<uint32_t>(row) + 2 * v + k));
    // Row 12 depends on the match mode: modes 0 and 4 replace the text with their own pair, while
    // other modes keep the one from the main table.
    if (row == 12 && mode == 0) text = guest::Read32(kModeZero + 4 * k);
    if (row == 12 && mode == 4) text = guest::Read32(kModeFour + 4 * k);
    FadeIn(guest::Read32(menu + port_menu::kHelpA + 8 * port + 4 * k), port == 0 ? 34 : 338,
           366 + 24 * static_cast<int32_t>(k), text);
  }
}

// ---- value arrows ----

constexpr uint32_t kArrowBodies[] = {0x7F9E5, 0x7FCA3, 0x7FC39, 0x7FCC0, 0x7FD27, 0x7FD87};
constexpr guest::JumpTable kArrowCases{"option value arrows", 0x7FE34, kArrowBodies};
constexpr uint32_t kLayoutBodies[] = {0x7F9F5, 0x7FA1A, 0x7FA45, 0x7FAE2, 0x7FB53,
                                      0x7FB7E, 0x7FE2B, 0x7FBA9, 0x7FBF1};
constexpr guest::JumpTable kLayouts{"option arrow layouts", 0x7FE4C, kLayoutBodies};
constexpr uint32_t kArrowText = 0x95E340;

// Whole-pixel x positions of the two arrows, indexed by the layout case and not by the page
// number.
struct Layout {
  int32_t left, right;
  bool text;  // both arrows show the arrow text in orange
};
// By layout case; 0 left x = unchanged.
constexpr Layout kLayoutsX[] = {{0, 0, true},      {369, 522, false}, {146, 288, true},
                                {369, 558, false}, {207, 558, false}, {243, 306, false},
                                {0, 0, false},     {261, 432, true},  {387, 594, true}};

// Writing x and target x together leaves no sideways move pending. The width carries a sign, -18
// for the left arrow and 18 for the right, but the height is 18 for both.
void PlaceArrow(uint32_t arrow, int32_t x, int32_t width) {
  guest::Write32(arrow + field::kX, Fixed(x));
  guest::Write32(arrow + field::kTargetX, Fixed(x));
  guest::Write32(arrow + field::kWidth, static_cast<uint32_t>(width));
  guest::Write32(arrow + field::kHeight, 18);
}

void ArrowText(const OptionRows& r) {
  const uint32_t text = guest::Read32(kArrowText);
  for (uint32_t a : {r.left, r.right}) {
    guest::Write32(a + field::kText, text);
    SetColours(a, kOrange);
  }
}

// Returns false when the layout table named someone else's code, which ran.
bool Place(X86Context& ctx, const OptionRows& r, uint32_t port) {
  // Pages past the table count as handled, so the caller still returns normally and the arrows
  // keep their state.
  if (r.page >= 10) return true;
  const int c = kLayouts.Case(r.page);
  if (c == guest::JumpTable::kUnknown) {
    kLayouts.Jump(ctx, r.page);
    return false;
  }
  // Case 6 is the layout that leaves both arrows untouched.
  if (c == 6) return true;
  Layout l = kLayoutsX[c];
  // Only this layout depends on the port: port 0 takes 146 and 288 from the table, port 1 takes
  // 459 and 612.
  if (c == 2) {
    if (port > 1) return true;
    if (port == 1) l = {459, 612, true};
  }
  // Case 0 has no positions of its own; its zeros must not be written, or both arrows would move
  // to x 0. It still gets the arrow text below.
  if (c != 0) {
    PlaceArrow(r.left, l.left, -18);
    PlaceArrow(r.right, l.right, 18);
  }
  if (l.text) ArrowText(r);
  // Marks the end of the range at once: at volume 100 the right arrow is white, at 0 the left one.
  // Anything between leaves the colours as they were.
  if (c == 3) {
    const int32_t volume = Word16(work::kVolumeA);
    if (volume == 100) {
      SetColours(r.right, kWhite);
      SetColours(r.left, kOrange);
    } else if (volume == 0) {
      SetColours(r.left, kWhite);
      SetColours(r.right, kOrange);
    }
  }
  return true;
}

// y is already 16.16 and is written as it comes. Limit 1 turns the left arrow white and limit 2
// the right one; any other value leaves both orange.
void ShowAt(const OptionRows& r, uint32_t y) {
  const uint32_t limit = guest::Read32(kArrowLimitWord);
  for (uint32_t a : {r.left, r.right}) {
    guest::Write32(a + field::kY, y);
    Show(a, true);
  }
  SetColours(r.left, limit == 1 ? kWhite : kOrange);
  SetColours(r.right, limit == 2 ? kWhite : kOrange);
  guest::Write32(kArrowLimitWord, 0);
}

// Relies on the x and height the arrows already have, so they must be placed first. With height 18
// they start at y -72 on pages 8 and 9, and at 552, below the 480 lines, on the others.
void SlideIn(const OptionRows& r, uint32_t y) {
  const bool from_top = r.page == 8 || r.page == 9;
  for (uint32_t a : {r.left, r.right}) {
    const int32_t height = static_cast<int32_t>(guest::Read32(a + field::kHeight));
    // The target x is set to the current x so that the eased move is purely vertical.
    guest::Write32(a + field::kTargetX, guest::Read32(a + field::kX));
    guest::Write32(a + field::kY, Fixed(from_top ? -4 * height : 4 * height + 480));
    guest::Write32(a + field::kTargetY, y);
    guest::Write32(a + field::kChannels, guest::Read32(a + field::kChannels) | channel::kEasedMove);
    guest::Write32(a + field::kMoveFrames, kFadeFrames);
    Show(a, true);
  }
  guest::Write32(r.countdown, kFadeFrames);
}

// ---- row colours ----

constexpr uint32_t kRowRanges = 0x1462E0;

// The range table holds two 16-bit words per page, first row and end row, with the end excluded;
// page 3 reads them at 0x1462EC and 0x1462EE. A cursor outside the range leaves every row in it
// grey. Page 0 keeps its items in a separate array.
void ColourScreenRows(uint32_t record) {
  const uint32_t page_number = guest::Read32(record + page::kPage);
  const int32_t first = Word16(kRowRanges + 4 * page_number);
  const int32_t end = Word16(kRowRanges + 4 * page_number + 2);
  const int32_t cursor = static_cast<int32_t>(guest::Read32(record + page::kCursorRow));
  const uint32_t items = page_number == 0 ? page::kMenuRows : page::kRows;
  for (int32_t r = first; r < end; ++r)
    guest::Write32(guest::Read32(record + items + 4 * static_cast<uint32_t>(r)) + field::kColour,
                   r == cursor ? kOrange : kGrey);
}

// Both ports share the page's row range, but each half is coloured by its own cursor.
void ColourPortRows(uint32_t menu) {
  const uint32_t page_number = guest::Read32(menu + port_menu::kPage);
  const int32_t first = Word16(kRowRanges + 4 * page_number);
  const int32_t end = Word16(kRowRanges + 4 * page_number + 2);
  for (uint32_t p = 0; p < 2; ++p) {
    const int32_t cursor =
        static_cast<int32_t>(guest::Read32(menu + port_menu::kCursorRow + 4 * p));
    auto item = [&](int32_t r) {
      return guest::Read32(menu + port_menu::kColumnBytes * p + 4 * static_cast<uint32_t>(r));
    };
    for (int32_t r = first; r < end; ++r)
      guest::Write32(item(r) + field::kColour, r == cursor ? kOrange : kGrey);
    // Rows 9 and 10 light up together when the cursor is on 10. This has to follow the loop, which
    // would otherwise turn row 9 grey again.
    if (cursor == 10) guest::Write32(item(9) + field::kColour, kOrange);
  }
}

void ColourRows(X86Context& ctx) {
  if (ctx.eax != 0) {
    ColourScreenRows(ctx.eax);
  } else if (ctx.ecx != 0) {
    ColourPortRows(ctx.ecx);
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

}  // namespace

// eax = ScreenRecord or 0, ecx = port, edx = 1 show / 0 hide, (PortMenuRecord).
GUEST_FUNCTION(0007F330) {
  // The inputs are copied first because eax is also the result register and is cleared before the
  // work starts.
  const uint32_t screen_record = ctx.eax, port = ctx.ecx, action = ctx.edx;
  const uint32_t menu = guest::Arg(ctx, 0);
  ctx.eax = 0;
  // With eax 0 the page comes from the stack argument, so one of the two records must be given.
  const uint32_t page_number =
      guest::Read32(screen_record != 0 ? screen_record + page::kPage : menu + port_menu::kPage);
  uint32_t v = 0;  // the row's button value, read for a PortMenuRecord
  const int32_t row = screen_record == 0 ? PortRow(menu, port) : -1;
  if (row >= 0) {
    const uint32_t entry = static_cast<uint32_t>(row);
    const int c = kRowValues.Case(entry);
    // Cases up to 7 are handled here; an entry that leads elsewhere is run through the table
    // instead, and that code then does the returning.
    if (c == guest::JumpTable::kUnknown || c > kButtonWordBodies)
      return kRowValues.Jump(ctx, entry);
    if (c < kButtonWordBodies)
      v = static_cast<uint32_t>(Word16(work::Button(port, static_cast<uint32_t>(c))));
  }
  // Showing covers pages 0 to 9 but hiding only 0 to 5; an action other than 0 or 1 changes
  // nothing.
  if (action == 1 && page_number < 10) {
    const int c = kHelpPages.Case(page_number);
    if (c == guest::JumpTable::kUnknown) return kHelpPages.Jump(ctx, page_number);
    if (c == 2) {
      ShowPortHelp(menu, port, v);
    } else if (kHelpTexts[c] != 0 && screen_record != 0) {
      // Each row has a pair of text pointers, 8 bytes in all: row 3 takes its lines from t + 24
      // and t + 28.
      const uint32_t row = guest::Read32(screen_record + page::kCursorRow);
      const uint32_t t = kHelpTexts[c];
      FadeIn(guest::Read32(screen_record + page::kHelpA), 30, 360, guest::Read32(t + 8 * row));
      FadeIn(guest::Read32(screen_record + page::kHelpB), 30, 384, guest::Read32(t + 8 * row + 4));
    }
  } else if (action == 0 && page_number <= 5) {
    // Two steps: the page's byte gives a table entry, and the entry gives the body. Case 0 hides
    // the lines, and the other body does nothing.
    const uint32_t entry = guest::ByteTableEntry(kHelpHideBytes, page_number);
    const int c = kHelpHiding.Case(entry);
    if (c == guest::JumpTable::kUnknown) return kHelpHiding.Jump(ctx, entry);
    if (c == 0) {
      const uint32_t a =
          screen_record != 0 ? screen_record + page::kHelpA : menu + port_menu::kHelpA + 8 * port;
      // The second line is reached as the pointer right after the first, so the two help pointers
      // must stay adjacent in both records.
      Show(guest::Read32(a), false);
      Show(guest::Read32(a + 4), false);
    }
  }
  guest::Return(ctx);
}

// eax = y (16.16), ecx = ScreenRecord or 0, edx = PortMenuRecord; (selector, port).
GUEST_FUNCTION(0007F960) {
  const uint32_t selector = guest::Arg(ctx, 0), port = guest::Arg(ctx, 1), y = ctx.eax;
  ctx.eax = 0;
  if (selector > 5) return guest::Return(ctx);
  const OptionRows r = RowsOf(ctx.ecx, ctx.edx, port);
  // Also catches the call without any record, since RowsOf then leaves both arrows 0.
  if (r.left == 0 || r.right == 0) return guest::Return(ctx);
  switch (kArrowCases.Case(selector)) {
    case 0:
      // On false the code run through the layout table has already finished the call, so a second
      // Return here would pop the guest stack twice.
      if (!Place(ctx, r, port)) return;
      break;
    case 1:
      Show(r.left, false);
      Show(r.right, false);
      break;
    case 2:
      ShowAt(r, y);
      break;
    case 3:
      PulseArrow(r, true);
      break;
    case 4:
      PulseArrow(r, false);
      break;
    case 5:
      SlideIn(r, y);
      break;
    default:
      return kArrowCases.Jump(ctx, selector);
  }
  guest::Return(ctx);
}

// eax = ScreenRecord or 0, ecx = PortMenuRecord: cursor row orange, the rest grey.
GUEST_FUNCTION(000809F0) {
  // ColourRows clears eax and performs the guest return itself, so nothing may follow it here.
  ColourRows(ctx);
}
