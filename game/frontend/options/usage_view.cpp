// The usage view of the records page: the shown ids ordered by how often
// they were used, each with its share of all uses and the two percentages of
// its counter pairs. A locked id keeps its slot empty: the lines below move
// up, while texts and elements keep their slot numbers.
#include <utility>

#include "game/frontend/options/records_views.h"
#include "runtime/cpu/guest_call.h"

using namespace frontend::options;
using namespace frontend::options::records;

namespace {

constexpr uint32_t kTitleFormat = 0x1478B4, kSubtitleFormat = 0x147890;
constexpr uint32_t kLineFormat = 0x147880, kShareFormat = 0x147874;
constexpr uint32_t kSlots = kIds - 1;

// Per mille of a counter pair, the second member taken as 1 when it is 0.
uint32_t PerMille(uint32_t view, uint32_t id, uint32_t pair) {
  const uint32_t second = Counter(view, id, pair + 2);
  return Counter(view, id, pair) * 1000 / (second == 0 ? 1 : second);
}

void ShareCell(X86Context& ctx, uint32_t record, uint32_t slot, uint32_t column, int32_t x,
               int32_t y, uint32_t per_mille) {
  Format(ctx, CellText(slot, column), kShareFormat, {per_mille / 10, per_mille % 10});
  PlaceText(Cell(record, slot, column), x, y, 0, CellText(slot, column),
            per_mille != 0 ? kWhite : kGrey);
}

void Draw(X86Context& ctx, uint32_t view, uint32_t record, uint32_t) {
  uint32_t order[kIds];
  for (uint32_t k = 0; k < kIds; ++k) order[k] = k;
  for (uint32_t pass = 0; pass < kSlots - 1; ++pass)
    for (uint32_t k = 1; k < kSlots; ++k)
      if (Usage(view, order[k + 1]) > Usage(view, order[k])) std::swap(order[k], order[k + 1]);
  int32_t total = 0;
  for (uint32_t id = 1; id < kIds; ++id) total += static_cast<int32_t>(Usage(view, id));
  if (total == 0) total = 1;

  const int32_t pitch = Pitch();
  Format(ctx, Line(0), kTitleFormat, {});
  Format(ctx, Line(1), kSubtitleFormat, {});
  PlaceText(guest::Read32(record + page::kFirstLine), 32, kFirstRowY, 16, Line(0), kViewGreen);
  PlaceText(guest::Read32(record + page::kFirstLine + 4), 32, kFirstRowY + pitch, 16, Line(1),
            kViewGreen);
  int32_t row = 2;
  for (uint32_t s = 0; s < kSlots; ++s) {
    const uint32_t id = order[s + 1];
    if (!Shown(id)) continue;
    const int32_t u = static_cast<int32_t>(Usage(view, id));
    const int32_t p = u * 1000 / total;
    const int32_t y = kFirstRowY + row * pitch;
    Format(ctx, Line(3 + s), kLineFormat,
           {Name(id), static_cast<uint32_t>(p / 10), static_cast<uint32_t>(p % 10)});
    PlaceText(guest::Read32(record + page::kFirstLine + 8 + 4 * s), 32, y, 16, Line(3 + s),
              u > 0 ? kWhite : kGrey);
    ShareCell(ctx, record, s, 0, 320, y, PerMille(view, id, stats_view::kFirstPair));
    ShareCell(ctx, record, s, 1, 464, y, PerMille(view, id, stats_view::kSecondPair));
    ++row;
  }
}

}  // namespace

// (ScreenRecord, mode) -> 0.
GUEST_FUNCTION(00081ED0) {
  RunView(ctx, Draw);
}
