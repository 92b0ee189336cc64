// The statistics view of the records page: the StatsRecords as the views
// list them. The saved records keep ids 11/12 and 14/15 in the other order,
// so the view exchanges them, both as records and as per-opponent columns.
#include <algorithm>

#include "game/frontend/options/records_views.h"
#include "game/match_setup/setup_block.h"
#include "game/render_device/locals.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/crt/printf.h"

namespace frontend::options::records {

namespace {

// One byte whose low five bits each gate one id in Shown: bit 0 is id 9, bit 1 id 14, bit 2 id 7,
// bit 3 id 4 and bit 4 id 5.
constexpr uint32_t kEnableBits = 0x9BFB04;

void SwapWords(uint32_t a, uint32_t b) {
  const uint16_t t = guest::Read16(a);
  guest::Write16(a, guest::Read16(b));
  guest::Write16(b, t);
}

// Swaps the same two words in each of the next `remaining` records; `gap` is in bytes, so 2 means
// neighbouring columns.
void SwapColumns(uint32_t pair, uint32_t remaining, uint32_t gap) {
  for (; remaining > 0; --remaining, pair += stats_view::kRecordSize) SwapWords(pair, pair + gap);
}

uint32_t ColumnPair(uint32_t view, uint32_t id) {
  return view + stats_view::kAgainst + 2 * id;
}

void SwapRecords(uint32_t view, uint32_t a, uint32_t b) {
  for (uint32_t o = 0; o < stats_view::kRecordSize; o += 2)
    SwapWords(view + stats_view::kRecordSize * a + o, view + stats_view::kRecordSize * b + o);
}

}  // namespace

// Id 0 is never shown, and an id without an enable bit is shown as long as it is below kIds.
bool Shown(uint32_t id) {
  const uint8_t bits = guest::Read8(kEnableBits);
  switch (id) {
    case 0:
      return false;
    case 4:
      return (bits & 0x08) != 0;
    case 5:
      return (bits & 0x10) != 0;
    case 7:
      return (bits & 0x04) != 0;
    case 9:
      return (bits & 0x01) != 0;
    case 14:
      return (bits & 0x02) != 0;
    default:
      return id < kIds;
  }
}

// A row count below 1 is taken as 1, which keeps the division defined; 20 rows give 281 / 20 = 14.
int32_t Pitch() {
  const int32_t count = std::max(Word16(work::kRowCount), 1);
  return static_cast<int16_t>(281 / count);
}

// `pair` and `remaining` say what is left of the 11/12 column exchange, while the 14/15 columns
// start at record 0. Each exchange undoes itself when repeated, so this must run exactly once on a
// fresh copy.
void FinishStatsView(uint32_t view, uint32_t pair, uint32_t remaining) {
  SwapColumns(pair, remaining, 2);
  SwapColumns(ColumnPair(view, 14), kIds, 2);
  SwapRecords(view, 11, 12);
  SwapRecords(view, 14, 15);
}

// Works on a copy, so the exchanges never reach the saved records.
void BuildStatsView(uint32_t view) {
  for (uint32_t o = 0; o < stats_view::kSize; o += 2)
    guest::Write16(view + o, guest::Read16(match_setup::save::kStats + o));
  FinishStatsView(view, ColumnPair(view, 11), kIds);
}

// The arguments are read before the frame exists, and the inner block ends the frame's lifetime
// before the guest return.
void RunView(X86Context& ctx, ViewDraw draw) {
  const uint32_t record = guest::Arg(ctx, 0), subject = guest::Arg(ctx, 1);
  {
    game::render_device::Locals frame(ctx, stats_view::kSize);
    BuildStatsView(frame.at());
    draw(ctx, frame.at(), record, subject);
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

// Drops a view of kSize bytes by moving esp itself, so the view must be the topmost thing on the
// guest stack.
void LeaveViewFrame(X86Context& ctx) {
  ctx.esp += stats_view::kSize;
  ctx.eax = 0;
  guest::Return(ctx);
}

void SetShown(uint32_t element, bool shown) {
  const uint32_t flags = guest::Read32(element + ui_anim::field::kFlags);
  guest::Write32(element + ui_anim::field::kFlags,
                 shown ? flags & ~ui_anim::flag::kHidden : flags | ui_anim::flag::kHidden);
}

void Hide(uint32_t element) {
  SetShown(element, false);
}

// A size of 0 keeps the element's present width and height. X and its target are set alike, which
// leaves no horizontal distance to travel.
void PlaceText(uint32_t element, int32_t x, int32_t y, uint32_t size, uint32_t text,
               uint32_t colour) {
  namespace field = ui_anim::field;
  if (size != 0) {
    guest::Write32(element + field::kWidth, size);
    guest::Write32(element + field::kHeight, size);
  }
  guest::Write32(element + field::kX, Fixed(x));
  guest::Write32(element + field::kTargetX, Fixed(x));
  guest::Write32(element + field::kY, Fixed(y));
  guest::Write32(element + field::kText, text);
  guest::Write32(element + field::kColour, colour);
  SetShown(element, true);
}

void Format(X86Context& ctx, uint32_t buffer, uint32_t format,
            std::initializer_list<uint32_t> values) {
  // The formats take at most six values; unused ones are ignored.
  uint32_t v[6] = {};
  // The copy is capped at the six slots of v; slots without a value stay 0.
  std::copy_n(values.begin(), std::min<size_t>(values.size(), 6), v);
  guest::Call(ctx, sub_000E3B06, {buffer, format, v[0], v[1], v[2], v[3], v[4], v[5]});
}

}  // namespace frontend::options::records
