// The two cell-font slots and the page font's character decoding.
//
// Glyph table entry (one per code 0x2001..0xDFFF): bits 0-8 the cell's x,
// 9-17 its y in texels, 18-21 the page, 22-26 the advance.
#include "game/overlay/font_glyphs.h"
#include "runtime/cpu/guest_call.h"

using namespace game::overlay;

namespace game::overlay {

uint32_t DecodeGlyph(uint32_t text, Glyph& glyph) {
  const uint8_t b = guest::Read8(text);
  guest::Write8(kGlyphCode + 1, b);
  uint32_t next = text + 1;
  if ((b & 0x80) != 0) {
    guest::Write8(kGlyphCode, guest::Read8(text + 1));
    next = text + 2;
  }
  const uint32_t code = guest::Read16(kGlyphCode);
  glyph = {0, 0, kFallbackAdvance, guest::Read32(kFontPages)};
  if (code >= kFirstGlyph && code <= kLastGlyph) {
    const uint32_t e = guest::Read32(kGlyphTable + 4 * (code - kFirstGlyph));
    glyph = {e & 0x1FF, (e >> 9) & 0x1FF, (e >> 22) & 0x1F,
             guest::Read32(kFontPages + 4 * ((e >> 18) & 15))};
  }
  return next;
}

}  // namespace game::overlay

// (slot, texture, metrics word, spacing table): needs a current list; slot
// 2 and above is slot 0. A metrics word without columns or rows describes no
// grid and is ignored.
GUEST_FUNCTION(000B35A0) {
  uint32_t slot = guest::Arg(ctx, 0);
  const uint32_t metrics = guest::Arg(ctx, 2);
  const uint32_t columns = (metrics >> 16) & 0xFF, rows = (metrics >> 8) & 0xFF;
  if (guest::Read32(kStreamCurrent) != 0 && columns != 0 && rows != 0) {
    if (slot >= 2) slot = 0;
    guest::Write32(kFontSlotTextures + 4 * slot, guest::Arg(ctx, 1));
    guest::Write32(kFontSlotSpacing + 4 * slot, guest::Arg(ctx, 3));
    const uint32_t bytes = kFontSlotMetrics + 4 * slot;
    guest::Write8(bytes, static_cast<uint8_t>(128 / columns));
    guest::Write8(bytes + 1, static_cast<uint8_t>(128 / rows));
    guest::Write8(bytes + 2, static_cast<uint8_t>(columns));
    guest::Write8(bytes + 3, static_cast<uint8_t>(metrics));
  }
  guest::Return(ctx);
}

// (text, page out, x out, y out, advance out) -> the next character.
GUEST_FUNCTION(000B28A0) {
  Glyph g;
  ctx.eax = DecodeGlyph(guest::Arg(ctx, 0), g);
  guest::Write32(guest::Arg(ctx, 1), g.page);
  guest::Write32(guest::Arg(ctx, 2), g.x);
  guest::Write32(guest::Arg(ctx, 3), g.y);
  guest::Write32(guest::Arg(ctx, 4), g.advance);
  guest::Return(ctx);
}

// (text, advance out) -> the next character.
GUEST_FUNCTION(000B2970) {
  Glyph g;
  ctx.eax = DecodeGlyph(guest::Arg(ctx, 0), g);
  guest::Write32(guest::Arg(ctx, 1), g.advance);
  guest::Return(ctx);
}
