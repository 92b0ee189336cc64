// The page font the save-data dialogs write their messages in: the glyph
// table for the title's one-byte texts, the glyph cell's size and the
// advance scale, the screen width that centres an aligned line, and the
// first page's picture.
//
// A one-byte character selects the glyph table entry (byte << 8) - 0x2001
// (the code's low byte stays 0: the title's texts hold no two-byte
// character). Every printable character has its own 24 x 24 cell on the
// first page, 21 cells a row, drawn from the title's bitmap font at three
// texels a unit (narrow glyphs a unit further left, as the font cannot move
// them before drawing). The advance scale is a quarter, so a glyph's advance counts
// quarters of the character width: 3 (six of the cell's eight units), 2 for
// narrow glyphs. A proportional space is the character width times the
// advance scale times the image's space factor (0x140DA4, which the camera
// and the actors share and which is 1 here): a quarter of the width.
#include "tests/title/bitmap_font.h"
#include "tests/title/title.h"

namespace title {

namespace {

constexpr uint32_t kGlyphTable = 0x9616B8, kFirstCode = 0x2001;
constexpr uint32_t kAdvanceScaleAt = 0x148F48, kScreenWidth = 0x148F44;
// The glyph rectangle's width and height. The width is a constant the image
// shares: the actors read it as a fall margin and a near distance, the ring
// menu as a factor of its forward confirmation slots (whose pictures of the
// title's ring do not show them), a push's clamp as its bound.
constexpr uint32_t kGlyphWidth = 0x141800, kGlyphHeight = 0x148F58;
constexpr uint32_t kFirstPage = 0x1550C0, kPageSide = 512;
constexpr uint32_t kCell = 24, kCellsARow = kPageSide / kCell;

}  // namespace

void WritePageFont() {
  Bytes page(kPageSide * kPageSide, 0);
  for (uint32_t byte = '!'; byte <= '~'; ++byte) {
    const auto c = static_cast<uint8_t>(byte);
    const uint32_t cell = byte - '!', x = cell % kCellsARow * kCell, y = cell / kCellsARow * kCell;
    const uint32_t advance = bitmap_font::AdvanceUnits(c) / bitmap_font::kUnitsAPageAdvance;
    Put32(kGlyphTable + 4 * ((byte << 8) - kFirstCode), x | y << 9 | advance << 22);
    for (uint32_t v = 0; v < kCell; ++v)
      for (uint32_t u = 0; u < kCell; ++u)
        if (bitmap_font::CellTexel(c, u, v, kCell, true)) page[(y + v) * kPageSide + x + u] = 0xFF;
  }
  PutFloat(kAdvanceScaleAt, bitmap_font::kPageAdvanceScale);
  PutFloat(kGlyphWidth, static_cast<float>(kCell));
  PutFloat(kGlyphHeight, static_cast<float>(kCell));
  PutFloat(kScreenWidth, 640.0f);
  PutBytes(kFirstPage, page);
}

}  // namespace title
