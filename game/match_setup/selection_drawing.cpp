// The text-column selection screen drawn as plain text into the display
// list: the list B column, one mark column per taking-part port, and once
// the leader chooses, the list A column with its mark. All texts are format
// strings of the game image.
//
// Second entry 0x5E41A, the list A column's item loop: the guest stack as
// the column writer found it (return address), edi = R, esi = the item to
// go on from.
#include <algorithm>

#include "game/match_setup/neighbours.h"
#include "game/match_setup/stage_sequences.h"
#include "game/overlay/overlay.h"
#include "game/render_device/locals.h"
#include "runtime/hle/crt/printf.h"

using namespace match_setup;
namespace rs = ring_menu::state;
namespace ts = match_setup::text_screen;

GUEST_DECLARE(0005E230);
GUEST_DECLARE(0005E2B0);
GUEST_DECLARE(0005E3E0);
GUEST_DECLARE(0005E470);

namespace {

constexpr uint32_t kCharacter = 12, kWhite = 0xFFFFFFFF;
constexpr uint32_t kLineBuffer = 256;
constexpr uint32_t kTextBits = 1;
constexpr uint32_t kTextEnd = static_cast<uint32_t>(-2);

namespace text {
constexpr uint32_t kHeadingB = 0x144160, kHeadingA = 0x14419C, kCancelHint = 0x1441B4;
constexpr uint32_t kName = 0x143E64, kRandomSlot = 0x144154, kHiddenItem = 0x14415C;
constexpr uint32_t kChoosing = 0x144190, kConfirmed = 0x144198;
constexpr uint32_t kMadeForChoosing = 0x144184, kMadeForConfirmed = 0x14418C;
constexpr uint32_t kMultiChoosing = 0x14417C, kPickNumber = 0x144174;
constexpr uint32_t kLeaderChoosing = 0x1441AC, kLineEnd = 0x141AF0;
}  // namespace text

constexpr int32_t kNoListAModes[] = {2, 5, 6};
constexpr int32_t kSelf = 0x01, kMadeFor = 0x02, kLedBy = 0x04, kLedBy7 = 0x08, kMulti = 0x10;

void Line(X86Context& ctx, std::initializer_list<uint32_t> format_and_values) {
  // Up to three values follow the format; the writer reads what it needs.
  uint32_t a[4] = {0, 0, 0, 0};
  uint32_t i = 0;
  for (uint32_t v : format_and_values) a[i++] = v;
  guest::Call(ctx, sub_0005E1D0, {kCharacter, kCharacter, kWhite, a[0], a[1], a[2], a[3]});
}

void Position(X86Context& ctx, uint32_t x, uint32_t y) {
  guest::Call(ctx, sub_000B3FA0, {x, y});
}

void Column(X86Context& ctx, uint32_t list, int32_t count, uint32_t names, int32_t from) {
  for (int32_t i = from; i < count; ++i) {
    const uint32_t item = guest::Read32(list + 4 * static_cast<uint32_t>(i));
    const uint32_t index = static_cast<uint32_t>(i);
    if ((item & kHidden) != 0)
      Line(ctx, {text::kHiddenItem, index});
    else if ((item & kCodeMask) == 0)
      Line(ctx, {text::kRandomSlot, index});
    else
      Line(ctx, {text::kName, guest::Read32(names + 4 * (item & kCodeMask))});
  }
}

void HeadedColumn(X86Context& ctx, uint32_t x, uint32_t heading, uint32_t list, int32_t count,
                  uint32_t names) {
  Position(ctx, x, 100);
  Line(ctx, {heading});
  Position(ctx, x, 150);
  Column(ctx, list, count, names, 0);
}

void ListAColumn(X86Context& ctx, uint32_t r, int32_t from) {
  Column(ctx, guest::Read32(r + rs::kPages), Word(r + rs::kPageCount), ts::kNamesA, from);
}

}  // namespace

// (width, height, colour, format, values...): one formatted text.
GUEST_FUNCTION(0005E1D0) {
  const uint32_t width = guest::Arg(ctx, 0), height = guest::Arg(ctx, 1);
  const uint32_t colour = guest::Arg(ctx, 2), format = guest::Arg(ctx, 3);
  const uint32_t values = ctx.esp + 4 + 16;
  game::render_device::Locals buffer(ctx, kLineBuffer);
  guest::Call(ctx, sub_000E3B5E, {buffer.at(), format, values});
  guest::Call(ctx, sub_000B3DE0, {colour});
  guest::Call(ctx, sub_000B3CA0, {width, height});
  guest::Call(ctx, sub_000B4230, {kTextBits});
  guest::Call(ctx, sub_000B3AB0, {buffer.at()});
  guest::Call(ctx, sub_000B41D0, {kTextEnd});
  guest::Return(ctx);
}

// edi = R: the list B column.
GUEST_FUNCTION(0005E230) {
  const uint32_t r = ctx.edi;
  HeadedColumn(ctx, 50, text::kHeadingB, guest::Read32(r + rs::kEntryArray),
               Word(r + rs::kEntryCount), ts::kNamesB);
  guest::Return(ctx);
}

// esi = p, edi = R: the port's marks, one row per list B item.
GUEST_FUNCTION(0005E2B0) {
  const uint32_t p = ctx.esi, r = ctx.edi;
  const int32_t kind = ScreenWord(r, rs::kParticipation, p);
  if (kind == 0) return guest::Return(ctx);
  Position(ctx, 150 + 50 * p, 150);
  const int32_t rows = Word(r + rs::kEntryCount), cursor = ScreenWord(r, rs::kCursor, p);
  // The saved picks per port come back unchecked: none unless positive, and
  // no more than the nine a row holds.
  const int32_t choice = ScreenWord(r, rs::kHold, p),
                picks = std::clamp<int32_t>(static_cast<int32_t>(guest::Read32(kPicksPerPort)), 0,
                                            static_cast<int32_t>(rs::kPicksPerPort));
  for (int32_t l = 0; l < rows; ++l) {
    bool marked = false;
    if (l == cursor) {
      marked = true;
      if ((kind & (kSelf | kLedBy7)) != 0 && choice == kPicking)
        Line(ctx, {text::kChoosing, p + 1});
      else if ((kind & (kSelf | kLedBy7)) != 0 && choice == kConfirmed)
        Line(ctx, {text::kConfirmed, p + 1});
      else if ((kind & (kMadeFor | kLedBy)) != 0 && choice == kPicking)
        Line(ctx, {text::kMadeForChoosing});
      else if ((kind & (kMadeFor | kLedBy)) != 0 && choice == kConfirmed)
        Line(ctx, {text::kMadeForConfirmed});
      else if ((kind & kMulti) != 0 && choice == kPicking)
        Line(ctx, {text::kMultiChoosing, p + 1});
      else
        marked = false;
    }
    for (int32_t m = 0; !marked && m < picks; ++m) {
      if (Word(r + rs::kPickEntries + kPickRow * p + 4 * static_cast<uint32_t>(m)) != l) continue;
      Line(ctx, {text::kPickNumber, p + 1, static_cast<uint32_t>(m + 1)});
      marked = true;
    }
    Line(ctx, {text::kLineEnd});
  }
  guest::Return(ctx);
}

// edi = R: the list A column.
GUEST_FUNCTION(0005E3E0) {
  const uint32_t r = ctx.edi;
  HeadedColumn(ctx, 400, text::kHeadingA, guest::Read32(r + rs::kPages), Word(r + rs::kPageCount),
               ts::kNamesA);
  guest::Return(ctx);
}
GUEST_FUNCTION(0005E41A) {
  ListAColumn(ctx, ctx.edi, static_cast<int32_t>(ctx.esi));
  guest::Return(ctx);
}

// esi = R: the leader's mark beside list A.
GUEST_FUNCTION(0005E470) {
  const uint32_t r = ctx.esi;
  Position(ctx, 500, 150);
  const int32_t rows = Word(r + rs::kPageCount), cursor = Word(r + rs::kCurrentPage);
  const uint32_t leader = static_cast<uint32_t>(Word(r + rs::kDrivingPort) + 1);
  for (int32_t l = 0; l < rows; ++l) {
    if (l == cursor)
      Line(ctx,
           {Word(r + rs::kAcceptedPages) != 0 ? text::kConfirmed : text::kLeaderChoosing, leader});
    Line(ctx, {text::kLineEnd});
  }
  guest::Return(ctx);
}

// (R, x) -> 1.
GUEST_FUNCTION(0005E4E0) {
  const uint32_t r = guest::Arg(ctx, 0);
  if ((guest::Read32(r + rs::kFlags) & screen_flag::kCancelAllowed) != 0) {
    Position(ctx, 400, 400);
    Line(ctx, {text::kCancelHint});
  }
  guest::Call(ctx, sub_0005E230, {}, {.edi = r});
  const int32_t ports = PortCount();
  for (int32_t p = 0; p < ports; ++p)
    guest::Call(ctx, sub_0005E2B0, {}, {.esi = static_cast<uint32_t>(p), .edi = r});
  const int32_t mode = Word(kMode);
  const bool quiet_mode =
      mode == kNoListAModes[0] || mode == kNoListAModes[1] || mode == kNoListAModes[2];
  if (Word(r + rs::kStep) != 0 && (!quiet_mode || guest::Call(ctx, sub_00040B10) == 0)) {
    guest::Call(ctx, sub_0005E3E0, {}, {.edi = r});
    guest::Call(ctx, sub_0005E470, {}, {.esi = r});
  }
  ctx.eax = 1;
  guest::Return(ctx);
}
