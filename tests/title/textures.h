// Texture groups as the resource cache loads them: a set count, the sets'
// offsets, and each set with its graphics resource headers and texels.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/title/title.h"

namespace title {

// One swizzled 32-bit texture (A8R8G8B8), width and height powers of two.
struct Texture {
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> argb;  // row by row, width x height
};

Bytes TextureGroup(const std::vector<Texture>& sets);

Texture EffectsTexture();
// A round spark: white at the centre, orange towards the rim, clear beyond.
Texture SparkTexture();
Texture LogoTexture();
Texture LegendTexture();
// 16 x 8 glyph cells of 8 x 16 texels: a frame and the code's bits.
Texture FontTexture();

}  // namespace title
