// The cell fonts' character tables: the width code of every character byte
// (its cell in the font picture in the low byte, its spacing entry in the
// high byte) and the default font's spacing table for proportional text.
//
// Cell c of the default font holds character c, so the low byte of a code
// is the character itself; the bytes past the picture's 128 cells take the
// blank cell 0. Ordinary glyphs have ink in unit columns 1..5 of their cell
// and advance six units; narrow ones are drawn a unit to the left and
// advance four, so proportional text keeps one unit between glyphs.
#include <iterator>

#include "tests/title/bitmap_font.h"
#include "tests/title/textures.h"
#include "tests/title/title.h"

namespace title {

namespace {

constexpr uint32_t kWidthCodes = 0x9613F8, kWidthCodeCount = 135;
constexpr uint32_t kSpacingTable = 0x961358;
constexpr uint32_t kOrdinary = 0, kNarrow = 1;

// The cell fonts move the cursor back by `pre` before a glyph and on by
// `post` after it, so a narrow glyph, drawn a unit further left, moves on
// by its advance and that unit.
struct Spacing {
  float pre, post;  // in character widths
};
constexpr float kUnit = 1.0f / bitmap_font::kCellUnits;
constexpr Spacing kSpacings[] = {
    {0.0f, bitmap_font::kAdvanceUnits* kUnit},
    {bitmap_font::kNarrowShiftUnits * kUnit,
     (bitmap_font::kNarrowAdvanceUnits + bitmap_font::kNarrowShiftUnits) * kUnit}};

}  // namespace

void WriteCellFontTables() {
  constexpr uint32_t kCells = kFontColumns * kFontRows;
  for (uint32_t c = 0; c < kWidthCodeCount; ++c) {
    const auto byte = static_cast<uint8_t>(c);
    const uint32_t entry = bitmap_font::Narrow(byte) ? kNarrow : kOrdinary;
    Put16(kWidthCodes + 2 * c, static_cast<uint16_t>(c < kCells ? entry << 8 | c : 0));
  }
  for (uint32_t i = 0; i < std::size(kSpacings); ++i) {
    PutFloat(kSpacingTable + 8 * i, kSpacings[i].pre);
    PutFloat(kSpacingTable + 8 * i + 4, kSpacings[i].post);
  }
}

}  // namespace title
