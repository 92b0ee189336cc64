// The page font's character decoding, shared by the decoders and the
// measure.
#pragma once

#include <cstdint>

#include "game/overlay/overlay.h"

namespace game::overlay {

struct Glyph {
  uint32_t x, y, advance, page;
};

// Decodes the character at `text` (one byte, or two when bit 7 of the first
// is set) through the glyph code word and returns the next character's
// address. Codes without a table entry give cell (0, 0) of page 0 and the
// fallback advance.
uint32_t DecodeGlyph(uint32_t text, Glyph& glyph);

}  // namespace game::overlay
