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
constexpr uint32_t kCellUnits = 8, kGlyphLeftUnit = 1;
bool CellUnit(uint8_t c, uint32_t unit_x, uint32_t unit_y);
// The same for a square cell of `side` texels (a multiple of 8).
bool CellTexel(uint8_t c, uint32_t x, uint32_t y, uint32_t side);

// Proportional spacing: ordinary glyphs have ink in unit columns 1..5 and
// are followed by one unit of gap; narrow ones (ink within glyph columns
// 1..3) have ink in units 2..4 and are drawn one unit further left.
bool Narrow(uint8_t c);

}  // namespace title::bitmap_font
