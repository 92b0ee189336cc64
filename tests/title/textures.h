// Texture groups as the resource cache loads them: a set count, the sets'
// offsets, and each set with its graphics resource headers and texels.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/title/title.h"

namespace title {

// One 32-bit texture (A8R8G8B8): swizzled, with sides powers of two, or
// linear (rows one after another, addressed in texels), with a width whose
// rows are a multiple of 64 bytes.
struct Texture {
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> argb;  // row by row, width x height
  bool linear = false;
};

Bytes TextureGroup(const std::vector<Texture>& sets);

Texture EffectsTexture();
// A round spark: white at the centre, orange towards the rim, clear beyond.
Texture SparkTexture();
Texture LogoTexture();
Texture LegendTexture();
// The overlay's default cell font: a linear picture of 16 x 8 cells of 24 x
// 24 texels (the cell-font quad addresses texels, three per 1/128 unit of
// the cell's width and 24 per row), cell c holding the glyph of character c
// in white on clear.
constexpr uint32_t kFontColumns = 16, kFontRows = 8, kFontCell = 24;
Texture FontTexture();

}  // namespace title
