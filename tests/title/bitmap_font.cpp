/*
 * Answers whether a character has ink at a given position, from one table of packed glyphs. Dot
 * reads a single bit and gives blank for whatever lies outside the table or the glyph, and the
 * other functions lean on that: CellUnit places the dots in a cell, CellTexel scales texels down
 * to CellUnit's units, and Narrow probes a glyph's outer columns. Nothing here changes state, so
 * the calls need no order.
 */
#include "tests/title/bitmap_font.h"

namespace title::bitmap_font {

namespace {

// The table is indexed by c - kFirst, so its 95 entries must follow character order without a gap;
// leaving one out would shift each later glyph onto the wrong character.
constexpr uint8_t kFirst = ' ', kLast = '~';

// One glyph a word: row r in byte r, bit 4 its leftmost dot.
constexpr uint64_t kGlyphs[kLast - kFirst + 1] = {
    0x0000000000000000ull,  // space
    0x0004000404040404ull,  // !
    0x00000000000A0A0Aull,  // "
    0x000A0A1F0A1F0A0Aull,  // #
    0x00041E050E140F04ull,  // $
    0x0003130804021918ull,  // %
    0x000D12150814120Cull,  // &
    0x0000000000080404ull,  // '
    0x0002040808080402ull,  // (
    0x0008040202020408ull,  // )
    0x000004150E150400ull,  // *
    0x000004041F040400ull,  // +
    0x0008040C00000000ull,  // ,
    0x000000001F000000ull,  // -
    0x000C0C0000000000ull,  // .
    0x0000100804020100ull,  // /
    0x000E11191513110Eull,  // 0
    0x000E040404040C04ull,  // 1
    0x001F08040201110Eull,  // 2
    0x000E11010204021Full,  // 3
    0x0002021F120A0602ull,  // 4
    0x000E1101011E101Full,  // 5
    0x000E11111E100806ull,  // 6
    0x000808080402011Full,  // 7
    0x000E11110E11110Eull,  // 8
    0x000C02010F11110Eull,  // 9
    0x00000C0C000C0C00ull,  // :
    0x0008040C000C0C00ull,  // ;
    0x0002040810080402ull,  // <
    0x0000001F001F0000ull,  // =
    0x0008040201020408ull,  // >
    0x000400040201110Eull,  // ?
    0x000E15150D01110Eull,  // @
    0x001111111F11110Eull,  // A
    0x001E11111E11111Eull,  // B
    0x000E11101010110Eull,  // C
    0x001C12111111121Cull,  // D
    0x001F10101E10101Full,  // E
    0x001010101E10101Full,  // F
    0x000F11111710110Eull,  // G
    0x001111111F111111ull,  // H
    0x000E04040404040Eull,  // I
    0x000C120202020207ull,  // J
    0x0011121418141211ull,  // K
    0x001F101010101010ull,  // L
    0x0011111115151B11ull,  // M
    0x0011111315191111ull,  // N
    0x000E11111111110Eull,  // O
    0x001010101E11111Eull,  // P
    0x000D12151111110Eull,  // Q
    0x001112141E11111Eull,  // R
    0x001E01010E10100Full,  // S
    0x000404040404041Full,  // T
    0x000E111111111111ull,  // U
    0x00040A1111111111ull,  // V
    0x000A151515111111ull,  // W
    0x0011110A040A1111ull,  // X
    0x000404040A111111ull,  // Y
    0x001F10080402011Full,  // Z
    0x000E08080808080Eull,  // [
    0x0000010204081000ull,  // backslash
    0x000E02020202020Eull,  // ]
    0x0000000000110A04ull,  // ^
    0x1F00000000000000ull,  // _
    0x0000000000020408ull,  // `
    0x000F110F010E0000ull,  // a
    0x001E111119161010ull,  // b
    0x000E1110100E0000ull,  // c
    0x000F1111130D0101ull,  // d
    0x000E101F110E0000ull,  // e
    0x000808081C080906ull,  // f
    0x0E010F11110F0000ull,  // g
    0x0011111119161010ull,  // h
    0x000E0404040C0004ull,  // i
    0x0C12020202060002ull,  // j
    0x0012141814121010ull,  // k
    0x000E04040404040Cull,  // l
    0x00111115151A0000ull,  // m
    0x0011111119160000ull,  // n
    0x000E1111110E0000ull,  // o
    0x10101E11111E0000ull,  // p
    0x01010F11110F0000ull,  // q
    0x0010101019160000ull,  // r
    0x001E010E100F0000ull,  // s
    0x00060908081C0808ull,  // t
    0x000D131111110000ull,  // u
    0x00040A1111110000ull,  // v
    0x000A151511110000ull,  // w
    0x00110A040A110000ull,  // x
    0x0E010F1111110000ull,  // y
    0x001F0804021F0000ull,  // z
    0x0002040408040402ull,  // {
    0x0004040404040404ull,  // |
    0x0008040402040408ull,  // }
    0x0000000215080000ull,  // ~
};

}  // namespace

bool Dot(uint8_t c, uint32_t column, uint32_t row) {
  // Must come before the lookup and the shifts: row 8 would shift a 64-bit word by 64, which is
  // undefined.
  if (c < kFirst || c > kLast || column >= kGlyphColumns || row >= kGlyphRows) return false;
  const uint64_t rows = kGlyphs[c - kFirst];
  // The row's byte comes down first, then the column's bit. For 'A' row 0 is 0x0E: column 1 shifts
  // by 3 and finds ink, column 0 shifts by 4 and finds none.
  return ((rows >> (8 * row)) >> (kGlyphColumns - 1 - column) & 1) != 0;
}

bool CellUnit(uint8_t c, uint32_t unit_x, uint32_t unit_y, bool shift_narrow) {
  // A shifted narrow glyph starts at unit 0; its dot column 0 is blank, so its ink begins at unit
  // 1 at the earliest.
  const uint32_t left =
      shift_narrow && Narrow(c) ? kGlyphLeftUnit - kNarrowShiftUnits : kGlyphLeftUnit;
  // The first test keeps the unsigned subtraction from wrapping; units past the glyph are left to
  // Dot, which returns blank.
  return unit_x >= left && Dot(c, unit_x - left, unit_y);
}

bool CellTexel(uint8_t c, uint32_t x, uint32_t y, uint32_t side, bool shift_narrow) {
  // The side must be at least 8, or the unit is zero and the divisions fail. With a side of 16 a
  // unit is 2 texels, so x = 5 falls in unit 2.
  const uint32_t unit = side / kCellUnits;
  return CellUnit(c, x / unit, y / unit, shift_narrow);
}

bool Narrow(uint8_t c) {
  for (uint32_t row = 0; row < kGlyphRows; ++row)
    if (Dot(c, 0, row) || Dot(c, kGlyphColumns - 1, row)) return false;
  // Space and characters outside the table have no ink and so pass the loop; they are excluded
  // here and keep the ordinary advance.
  return c > kFirst && c <= kLast;
}

}  // namespace title::bitmap_font
