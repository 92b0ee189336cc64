// The title's one font design: a 5 x 8 dot glyph for every printable ASCII
// character (rows 0..6 above the base line, row 7 for descenders). Every font
// picture of the title (the cell font, the page font's page, the name
// entry's glyph pages) is drawn from it, and the whole runs read text back
// from pictures against it.
#pragma once

#include <cstdint>

namespace title::bitmap_font {

constexpr uint32_t kGlyphColumns = 5, kGlyphRows = 8;

// Whether character c has ink at dot (column, row). Characters outside ' '
// .. '~' and dots outside the glyph are blank.
bool Dot(uint8_t c, uint32_t column, uint32_t row);

// A character's cell: 8 x 8 units, the glyph's dots in unit columns 1..5 and
// all eight unit rows, so glyphs side by side keep a gap of three units.
// A font that cannot move a glyph before drawing it (the page font) moves
// the narrow glyphs' dots a unit left within their cells instead
// (`shift_narrow`).
constexpr uint32_t kCellUnits = 8, kGlyphLeftUnit = 1;
bool CellUnit(uint8_t c, uint32_t unit_x, uint32_t unit_y, bool shift_narrow = false);
// The same for a square cell of `side` texels (a multiple of 8).
bool CellTexel(uint8_t c, uint32_t x, uint32_t y, uint32_t side, bool shift_narrow = false);

// Proportional spacing: ordinary glyphs have ink in unit columns 1..5 and
// are followed by one unit of gap; narrow ones (ink within glyph columns
// 1..3) have ink in units 2..4 and are drawn one unit further left (by the
// cell fonts' spacing table, by the page font's cells), so both advance one
// unit past their ink.
bool Narrow(uint8_t c);
constexpr uint32_t kAdvanceUnits = 6, kNarrowAdvanceUnits = 4, kNarrowShiftUnits = 1;
inline uint32_t AdvanceUnits(uint8_t c) {
  return Narrow(c) ? kNarrowAdvanceUnits : kAdvanceUnits;
}

// The page font's advance scale: its glyph table's advances count quarters
// of the character width (two units each).
constexpr float kPageAdvanceScale = 0.25f;
constexpr uint32_t kUnitsAPageAdvance = 2;

}  // namespace title::bitmap_font
