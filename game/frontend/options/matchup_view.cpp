// The matchup view of the records page: one row and one column per shown
// id, cell (m, c) giving m's share in tenths of the counts between m and c,
// each row ending with its total. The columns start at the shown id just
// before the subject and wrap round, so a new subject scrolls the table
// sideways; the re-target moves and fades the cells there in 4 frames.
//
// Second entry 0x8189D, the head of the row loop: ebp = the row's id, eax =
// the enable byte, ebx = the first column; the routine's frame is the
// 900-byte view at esp, its return address at esp + 900 and its arguments
// (ScreenRecord, subject) above.
#include "game/frontend/options/records_views.h"
#include "runtime/cpu/guest_call.h"

using namespace frontend::options;
using namespace frontend::options::records;
namespace field = frontend::ui_anim::field;

namespace {

constexpr uint32_t kTitleFormat = 0x147864, kLineFormat = 0x14784C;
constexpr uint32_t kDiagonalFormat = 0x147858, kCellFormat = 0x14785C;
constexpr uint32_t kSlotX = 0x146330, kSlotAlpha = 0x146378, kSlotShown = 0x1463C0;
constexpr uint32_t kColumnGlyphs = 0x14631C;
constexpr int32_t kColumnY = 112;
constexpr uint32_t kRetargetFrames = 4;

// The largest shown id below the subject, else 17.
uint32_t FirstColumn(uint32_t subject) {
  for (int32_t id = static_cast<int32_t>(subject) - 1; id >= 1; --id)
    if (Shown(static_cast<uint32_t>(id))) return static_cast<uint32_t>(id);
  return kIds - 1;
}

// Calls fn(c, k) for every shown column from `first` on, k its slot.
template <typename Fn>
void WalkColumns(uint32_t first, Fn fn) {
  uint32_t c = first, k = 0;
  for (uint32_t step = 0; step < kIds; ++step, c = c + 1 == kIds ? 0 : c + 1)
    if (c != 0 && Shown(c)) fn(c, k++);
}

uint32_t SlotX(uint32_t k) {
  return guest::Read32(kSlotX + 4 * k);
}
uint32_t SlotAlpha(uint32_t k) {
  return guest::Read32(kSlotAlpha + 4 * k);
}
bool SlotShown(uint32_t k) {
  return guest::Read8(kSlotShown + k) != 0;
}
uint32_t Column(uint32_t record, uint32_t c) {
  return guest::Read32(record + page::kColumns + 4 * c);
}

void Row(X86Context& ctx, uint32_t view, uint32_t record, uint32_t subject, uint32_t first,
         uint32_t m, int32_t y) {
  uint32_t total = 0;
  WalkColumns(first, [&](uint32_t c, uint32_t k) {
    uint32_t a_count = 0, b_count = 0;
    if (c != m) {
      a_count = Against(view, m, c);
      b_count = Against(view, c, m);
    }
    const uint32_t t = a_count + b_count, divisor = t == 0 ? 1 : t;
    uint32_t a = a_count * 1000 / divisor / 100;
    const uint32_t b = b_count * 1000 / divisor / 100;
    if (a < b && a + b != 10) ++a;
    if (c == m) {
      Format(ctx, CellText(m, c), kDiagonalFormat, {});
    } else {
      total += a;
      Format(ctx, CellText(m, c), kCellFormat, {a});
    }
    const uint32_t cell = Cell(record, m, c);
    guest::Write32(cell + field::kX, SlotX(k));
    guest::Write32(cell + field::kTargetX, SlotX(k));
    guest::Write32(cell + field::kY, Fixed(y));
    guest::Write32(cell + field::kColour, ((t > 0 ? kWhite : kGrey) & ~0xFFu) + SlotAlpha(k));
    guest::Write32(cell + field::kText, CellText(m, c));
    SetShown(cell, SlotShown(k));
  });
  Format(ctx, Line(m), kLineFormat, {Name(m), total});
  PlaceText(guest::Read32(record + page::kFirstLine + 4 * m), 32, y, 16, Line(m),
            m == subject ? kOrange : kWhite);
}

void Columns(uint32_t record, uint32_t first) {
  WalkColumns(first, [&](uint32_t c, uint32_t k) {
    const uint32_t e = Column(record, c);
    guest::Write8(e + field::kTexture, guest::Read8(kColumnGlyphs + c));
    guest::Write32(e + field::kX, SlotX(k));
    guest::Write32(e + field::kTargetX, SlotX(k));
    guest::Write32(e + field::kY, Fixed(kColumnY));
    guest::Write32(e + field::kColour, SlotAlpha(k) + 0xFFFFFF00u);
    SetShown(e, SlotShown(k));
  });
}

// Rows from id `from` on, then the column heads.
void RowsFrom(X86Context& ctx, uint32_t view, uint32_t record, uint32_t subject, uint32_t first,
              uint32_t from) {
  const int32_t pitch = Pitch();
  int32_t row = 1;
  for (uint32_t m = 1; m < from && m < kIds; ++m) row += Shown(m) ? 1 : 0;
  for (uint32_t m = from; m < kIds; ++m) {
    if (!Shown(m)) continue;
    Row(ctx, view, record, subject, first, m, kFirstRowY + row * pitch);
    ++row;
  }
  Columns(record, first);
}

void Draw(X86Context& ctx, uint32_t view, uint32_t record, uint32_t subject) {
  Format(ctx, Line(0), kTitleFormat, {});
  PlaceText(guest::Read32(record + page::kFirstLine), 32, kFirstRowY, 16, Line(0), kViewGreen);
  RowsFrom(ctx, view, record, subject, FirstColumn(subject), 1);
}

void Retarget(uint32_t element, uint32_t k) {
  guest::Write32(element + field::kTargetX, SlotX(k));
  guest::Write32(element + field::kTargetY, guest::Read32(element + field::kY));
  guest::Write32(element + field::kTargetColour,
                 (guest::Read32(element + field::kColour) & ~0xFFu) + SlotAlpha(k));
  guest::Write32(element + field::kFadeFrames, kRetargetFrames);
  guest::Write32(element + field::kMoveFrames, kRetargetFrames);
  guest::Write32(element + field::kChannels, guest::Read32(element + field::kChannels) | 6);
  SetShown(element, SlotShown(k));
}

}  // namespace

// (ScreenRecord, subject, mode) -> 0.
GUEST_FUNCTION(00081710) {
  RunView(ctx, Draw);
}

GUEST_FUNCTION(0008189D) {
  const uint32_t view = ctx.esp;
  const uint32_t record = guest::Read32(view + stats_view::kSize + 4);
  const uint32_t subject = guest::Read32(view + stats_view::kSize + 8);
  RowsFrom(ctx, view, record, subject, ctx.ebx, ctx.ebp);
  LeaveViewFrame(ctx);
}

// eax = subject; (ScreenRecord, unused): the table scrolled to the subject.
GUEST_FUNCTION(00081C30) {
  const uint32_t subject = ctx.eax, record = guest::Arg(ctx, 0);
  for (uint32_t j = 1; j < kIds; ++j)
    if (Shown(j))
      guest::Write32(guest::Read32(record + page::kFirstLine + 4 * j) + field::kColour,
                     j == subject ? kOrange : kWhite);
  const uint32_t first = FirstColumn(subject);
  for (uint32_t m = 1; m < kIds; ++m)
    if (Shown(m))
      WalkColumns(first, [&](uint32_t c, uint32_t k) { Retarget(Cell(record, m, c), k); });
  WalkColumns(first, [&](uint32_t c, uint32_t k) { Retarget(Column(record, c), k); });
  ctx.eax = 0;
  guest::Return(ctx);
}
