// The page font the save-data dialogs write their messages in: the glyph
// table for the title's one-byte texts, the advance scale, the screen width
// that centres an aligned line, and the first page's picture.
//
// A one-byte character selects the glyph table entry (byte << 8) - 0x2001
// (the code's low byte stays 0: the title's texts hold no two-byte
// character). Every printable character takes the first page's cell at
// (0, 0), a solid block, and advances 16 texels: with the advance scale of
// 1/16 a character is as wide as the list's character width, as in the cell
// fonts.
#include "tests/title/title.h"

namespace title {

namespace {

constexpr uint32_t kGlyphTable = 0x9616B8, kFirstCode = 0x2001;
constexpr uint32_t kAdvanceScale = 0x148F48, kScreenWidth = 0x148F44;
constexpr uint32_t kFirstPage = 0x1550C0;
constexpr uint32_t kAdvanceTexels = 16;
// The solid corner of the first page, well past the cell's texels.
constexpr uint32_t kSolidBytes = 0x4000;

}  // namespace

void WritePageFont() {
  for (uint32_t byte = '!'; byte <= '~'; ++byte)
    Put32(kGlyphTable + 4 * ((byte << 8) - kFirstCode), kAdvanceTexels << 22);
  PutFloat(kAdvanceScale, 1.0f / kAdvanceTexels);
  PutFloat(kScreenWidth, 640.0f);
  PutBytes(kFirstPage, Bytes(kSolidBytes, 0xFF));
}

}  // namespace title
