// The ranking name entry's image data: the wheel's 45 characters (their
// codes and glyphs), the wheel's slot colours and scales, the page's texts
// and value formats; the rankings' default tables and default name; and the
// glyph picture the entry registers as texture 109, one page a character.
//
// The wheel: A..Z, 0..9, a blank, seven signs and the end mark. The blank's
// glyph is hidden; the others show their page of the glyph picture, drawn
// from the title's bitmap font.
#include <array>
#include <string>

#include "game/frontend/name_entry.h"
#include "tests/title/bitmap_font.h"
#include "tests/title/menus.h"
#include "tests/title/name_entry.h"
#include "tests/title/textures.h"

namespace title {

namespace {

namespace entry = frontend::name_entry;

constexpr char kWheel[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .-!?&*/";
static_assert(sizeof(kWheel) - 1 == entry::kEndMark);
constexpr uint8_t kBlank = 36;
constexpr uint8_t kEntryTexture = 109, kHiddenGlyph = 0xFF;

// The end mark is no character of the font: a return arrow of 5 x 7 dots,
// a row a byte (bit 4 leftmost).
constexpr std::array<uint8_t, 7> kEndMarkRows = {0x01, 0x01, 0x05, 0x09, 0x1F, 0x08, 0x04};
constexpr uint32_t kGlyphSide = 16;

// A 16 x 16 picture of one wheel character, laid out as a cell of the
// title's font (each dot two texels), white on clear.
Texture Glyph(uint32_t wheel_index) {
  Texture t{kGlyphSide, kGlyphSide, std::vector<uint32_t>(kGlyphSide * kGlyphSide, 0)};
  const uint32_t unit = kGlyphSide / bitmap_font::kCellUnits;
  for (uint32_t y = 0; y < kGlyphSide; ++y)
    for (uint32_t x = 0; x < kGlyphSide; ++x) {
      bool ink;
      if (wheel_index < entry::kEndMark) {
        ink = bitmap_font::CellTexel(static_cast<uint8_t>(kWheel[wheel_index]), x, y, kGlyphSide);
      } else {
        const uint32_t column = x / unit - bitmap_font::kGlyphLeftUnit, row = y / unit;
        ink = x / unit >= bitmap_font::kGlyphLeftUnit && row < kEndMarkRows.size() &&
              column < bitmap_font::kGlyphColumns && (kEndMarkRows[row] & (0x10 >> column)) != 0;
      }
      if (ink) t.argb[y * kGlyphSide + x] = 0xFFFFFFFF;
    }
  return t;
}

void WriteWheel() {
  for (uint32_t c = 0; c < entry::kCharacters; ++c) {
    const uint8_t code = c < entry::kEndMark ? static_cast<uint8_t>(kWheel[c]) : 0;
    PutBytes(entry::kAsciiCodes + c, {code});
    // Glyph code (the texture), then the picture's page, its texture
    // within the page (hidden for the blank) and palette.
    const uint8_t texture = c == kBlank ? kHiddenGlyph : 0;
    PutBytes(entry::kGlyphs + 4 * c, {kEntryTexture, static_cast<uint8_t>(c), texture, 0});
  }
  // The selected slot (16) is large and gold; the others fade towards the
  // wheel's ends.
  for (uint32_t i = 0; i < entry::kRingSlots; ++i) {
    const uint32_t distance =
        i > entry::kSelectedSlot ? i - entry::kSelectedSlot : entry::kSelectedSlot - i;
    const uint32_t alpha = distance == 0 ? 0xFF : distance > 10 ? 0x40 : 0xE0 - 16 * distance;
    Put32(entry::kSlotColours + 4 * i, distance == 0 ? 0xFFD040FF : 0xFFFFFF00 | alpha);
    PutFloat(entry::kSlotScales + 4 * i, distance == 0 ? 1.6f : 1.0f);
  }
}

void WriteTexts() {
  const char* const kTitles[4] = {"BEST TIMES", "MOST WINS", "TOP SCORES", "FAST CLEARS"};
  const char* const kLabels[4] = {"CLEAR TIME", "WINS", "SCORE", "CLEAR TIME"};
  for (uint32_t k = 0; k < 4; ++k) {
    Put32(entry::kKindTitles + 4 * k, MenuText(kTitles[k]));
    Put32(entry::kKindLabels + 4 * k, MenuText(kLabels[k]));
  }
  const char* const kOrdinalTexts[entry::kOrdinalCount] = {"1ST", "2ND", "3RD", "4TH", "5TH",
                                                           "6TH", "7TH", "8TH", "9TH", "10TH"};
  for (uint32_t p = 0; p < entry::kOrdinalCount; ++p)
    Put32(entry::kOrdinals + 4 * p, MenuText(kOrdinalTexts[p]));
  // The value's formats (one win, more wins, a number, a time) and which
  // kind formats its value how: times for kinds 0 and 3, the count of wins
  // for kind 1, the score for kind 2.
  PutText(0x142944, 12, "%d WIN");
  PutText(0x142950, 12, "%d WINS");
  PutText(0x14295C, 8, "%d");
  PutText(0x142964, 16, "%d'%02d\"%02d");
  constexpr uint32_t kTime = 0, kNumber = 1, kCount = 2;
  PutRanked(0x4725C, 0x471A0, {kTime, kCount, kNumber, kTime});
}

// The rankings' kind tables and defaults: times of one to ten minutes (lowest first),
// counts and scores from ten down, the identities 0 and 1 in turn; and the
// name of a result entered before anyone gave initials.
void WriteRankingDefaults() {
  for (uint32_t i = 0; i < 10; ++i) {
    Put32(0x143FAC + 4 * i, 10 - i);
    Put32(0x143FD4 + 4 * i, i % 2);
    Put32(0x143FFC + 4 * i, (i + 1) % 2);
    Put32(0x144024 + 4 * i, 3600 * (i + 1));
    Put32(0x14404C + 4 * i, 3000 * (i + 1));
  }
  PutText(0x141BE4, 4, "CPU");
  // The find's and the insert's kind tables: kind k is the case of rank k
  // in the routine's code (the entry lookup's is the records page's).
  PutRanked(0x5A844, 0x5A730, {0, 1, 2, 3});
  PutRanked(0x5A930, 0x5A860, {0, 1, 2, 3});
}

}  // namespace

void WriteNameEntryTables() {
  WriteWheel();
  WriteTexts();
  WriteRankingDefaults();
}

Bytes NameEntryGlyphs() {
  std::vector<Texture> pages;
  for (uint32_t c = 0; c < entry::kCharacters; ++c) pages.push_back(Glyph(c));
  return TextureGroup(pages);
}

}  // namespace title
