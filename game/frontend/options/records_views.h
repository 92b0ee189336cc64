// What the records page's views share: the statistics view in display
// order, which ids are shown, the row pitch, the text lines and the element
// placement they all use.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/frontend/options/option_pages.h"
#include "game/frontend/options/option_records.h"
#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_function.h"

namespace frontend::options::records {

constexpr uint32_t kLines = 0x95E368, kLineBytes = 128;  // text line k
constexpr uint32_t kCellTexts = 0x9A6720, kCellTextBytes = 8;
constexpr uint32_t kNames = 0x95EF58;  // 32-bit per id: its name text
constexpr uint32_t kIds = stats_view::kIds;
constexpr uint32_t kFirstRowY = 135;

inline uint32_t Line(uint32_t k) {
  return kLines + kLineBytes * k;
}
inline uint32_t CellText(uint32_t row, uint32_t column) {
  return kCellTexts + kCellTextBytes * (page::kCellColumns * row + column);
}
inline uint32_t Cell(uint32_t record, uint32_t row, uint32_t column) {
  return guest::Read32(record + page::kCells + 4 * (page::kCellColumns * row + column));
}
inline uint32_t Name(uint32_t id) {
  return guest::Read32(kNames + 4 * id);
}

// Ids 4, 5, 7, 9 and 14 need their enable bit; id 0 is never shown.
bool Shown(uint32_t id);

// 281 / the page's row count, as a 16-bit quotient; a count below 1 (the
// records page never loaded) counts as 1.
int32_t Pitch();

// Copies the eighteen StatsRecords to `view` (900 bytes of guest memory)
// and puts ids 11/12 and 14/15 into display order, records and columns.
void BuildStatsView(uint32_t view);
// The column loop that exchanges ids 11 and 12 continued from the word pair
// at `pair` with `remaining` records left, then the rest of the build.
void FinishStatsView(uint32_t view, uint32_t pair, uint32_t remaining);

// A view routine's body: (ScreenRecord, subject, mode) -> 0 with `draw` run
// over a statistics view built in the routine's guest frame.
using ViewDraw = void (*)(X86Context& ctx, uint32_t view, uint32_t record, uint32_t subject);
void RunView(X86Context& ctx, ViewDraw draw);
// The end of a second entry whose frame is the view at esp: pops it, 0, ret.
void LeaveViewFrame(X86Context& ctx);

inline uint32_t Usage(uint32_t view, uint32_t id) {
  return guest::Read16(view + stats_view::kRecordSize * id + stats_view::kUsage);
}
inline uint32_t Counter(uint32_t view, uint32_t id, uint32_t offset) {
  return guest::Read16(view + stats_view::kRecordSize * id + offset);
}
inline uint32_t Against(uint32_t view, uint32_t id, uint32_t other) {
  return Counter(view, id, stats_view::kAgainst + 2 * other);
}

// An element shown at (x, y) pixels with its size (0 keeps it), text and
// colour; the destination x is x, so the element stays where it is put.
void PlaceText(uint32_t element, int32_t x, int32_t y, uint32_t size, uint32_t text,
               uint32_t colour);
void Hide(uint32_t element);
void SetShown(uint32_t element, bool shown);

// sprintf into `buffer` through the guest run-time library.
void Format(X86Context& ctx, uint32_t buffer, uint32_t format,
            std::initializer_list<uint32_t> values);

}  // namespace frontend::options::records
