/*
 * Builds texture groups in memory, and paints by formula the pictures that go into them. Each
 * painter returns a Texture whose argb values stand row by row, and TextureGroup turns a list of
 * these into one byte block: count, offset table, then each set's headers and texels. A picture's
 * linear flag decides its format word, how its size is encoded and the order its texels are stored
 * in. Sizes that the chosen encoding cannot express end in an exception.
 */
#include "tests/title/textures.h"

#include <bit>
#include <cstring>
#include <stdexcept>

#include "tests/fixtures/texture_layout.h"
#include "tests/title/bitmap_font.h"

namespace title {

namespace {

constexpr uint32_t kResourceTexture = 0x40001;
using fixtures::kArgb8888Swizzled;
constexpr uint32_t kLinearArgb8888 = 0x12;
constexpr uint32_t kTwoDimensions = 0x20;
// Each set begins with its header; the texels start on a 128-byte boundary
// of the group, which the cache loads 128-byte aligned.
constexpr uint32_t kSetHeader = 24, kResourceHeader = 20;

// Grows the buffer with zeros when the word lies past its end and never shrinks it, so the offset
// table can be filled in set by set.
void Put(Bytes& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  std::memcpy(&b[at], &v, 4);
}

// Zero has no bit set, so it throws too.
uint32_t Log2(uint32_t v) {
  if (!std::has_single_bit(v)) throw std::runtime_error("texture sides must be powers of two");
  return static_cast<uint32_t>(std::countr_zero(v));
}

}  // namespace

Bytes TextureGroup(const std::vector<Texture>& sets) {
  Bytes g;
  Put(g, 0, static_cast<uint32_t>(sets.size()));
  size_t at = 4 + 4 * sets.size();
  for (size_t i = 0; i < sets.size(); ++i) {
    const Texture& t = sets[i];
    const size_t set = at;
    Put(g, 4 + 4 * i, static_cast<uint32_t>(set));
    // Rounds up to the next multiple of 128 from the group's start: a lone set at 8 has headers up
    // to 52 and texels at 128.
    const size_t texels = (set + kSetHeader + kResourceHeader + 127) & ~size_t{127};
    const uint32_t format = t.linear ? kLinearArgb8888 : kArgb8888Swizzled;
    Put(g, set + 0, 1);  // one texture
    Put(g, set + 4, format);
    Put(g, set + 8, 0);
    Put(g, set + 12, t.width);
    Put(g, set + 16, t.height);
    Put(g, set + 20, 0);  // no palettes
    const size_t header = set + kSetHeader;
    Put(g, header + 0, kResourceTexture);
    Put(g, header + 4, static_cast<uint32_t>(texels - set));  // from the set's start
    Put(g, header + 8, 0);
    // A swizzled 32 x 32 texture stores 5 in both fields; a linear one leaves them 0 and gives its
    // size in the last header word.
    const uint32_t sides = t.linear ? 0 : Log2(t.width) << 20 | Log2(t.height) << 24;
    Put(g, header + 12, kTwoDimensions | format << 8 | 1u << 16 | sides);
    // A linear texture's size word: width - 1, height - 1, pitch / 64 - 1.
    const uint32_t pitch = 4 * t.width;
    // The limits keep each side minus one within its 12 bits, and the pitch field at 255 or less.
    if (t.linear && (pitch % 64 != 0 || t.width > 4096 || t.height > 4096))
      throw std::runtime_error("linear texture rows must be a multiple of 64 bytes");
    Put(g, header + 16,
        t.linear ? (t.width - 1) | (t.height - 1) << 12 | (pitch / 64 - 1) << 24 : 0);
    g.resize(texels + 4 * size_t{t.width} * t.height, 0);
    for (uint32_t y = 0; y < t.height; ++y)
      for (uint32_t x = 0; x < t.width; ++x) {
        const size_t index =
            t.linear ? size_t{y} * t.width + x : fixtures::SwizzledIndex(x, y, t.width, t.height);
        Put(g, texels + 4 * index, t.argb[y * t.width + x]);
      }
    // Texels are four bytes each, so the next set's headers stay word-aligned.
    at = g.size();
  }
  return g;
}

Texture EffectsTexture() {
  Texture t{32, 32, {}};
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 32; ++x) t.argb.push_back(0xFF000000u | (x * 8) << 16 | (y * 8));
  return t;
}

Texture SparkTexture() {
  Texture t{16, 16, {}};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Doubled coordinates put the centre between texels 7 and 8 without fractions: texel (7, 7)
      // gives 2 and is white, (3, 7) gives 82 and is orange, a corner gives 450 and is clear.
      const int dx = 2 * x - 15, dy = 2 * y - 15, r2 = dx * dx + dy * dy;
      t.argb.push_back(r2 < 50 ? 0xFFFFFFF0u : r2 < 200 ? 0xFFFFA030u : 0x00000000u);
    }
  return t;
}

// A blue field with a white frame and a diagonal band.
Texture LogoTexture() {
  Texture t{128, 64, {}};
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 128; ++x) {
      const bool frame = x < 4 || y < 4 || x >= 124 || y >= 60;
      const bool band = ((x + 2 * y) / 16) % 2 == 0;
      t.argb.push_back(frame ? 0xFFFFFFFFu : band ? 0xFF2050E0u : 0xFF102870u);
    }
  return t;
}

// Eight horizontal stripes of different colours, so that the two legend
// sprites' texture cells show which part of the texture each took.
Texture LegendTexture() {
  // Every second 32-texel column flips bits of the stripe's colour, so 0xFFE04040 becomes
  // 0xFFC06060 and horizontal position shows as well.
  constexpr uint32_t kStripes[8] = {0xFFE04040, 0xFF40E040, 0xFF4040E0, 0xFFE0E040,
                                    0xFF40E0E0, 0xFFE040E0, 0xFFF0F0F0, 0xFF808080};
  Texture t{256, 256, {}};
  for (uint32_t y = 0; y < 256; ++y)
    for (uint32_t x = 0; x < 256; ++x)
      t.argb.push_back(kStripes[y / 32] ^ ((x / 32) & 1 ? 0x00202020u : 0));
  return t;
}

Texture FontTexture() {
  // The width of 384 is no power of two, so the picture has to be linear; its rows are 1536 bytes,
  // 24 times 64.
  Texture t{kFontColumns * kFontCell, kFontRows * kFontCell, {}, true};
  for (uint32_t y = 0; y < t.height; ++y)
    for (uint32_t x = 0; x < t.width; ++x) {
      // Texel (30, 50) lies in column 1 of row 2, so it belongs to character 33.
      const auto c = static_cast<uint8_t>((y / kFontCell) * kFontColumns + x / kFontCell);
      const bool ink = bitmap_font::CellTexel(c, x % kFontCell, y % kFontCell, kFontCell);
      t.argb.push_back(ink ? 0xFFFFFFFFu : 0x00000000u);
    }
  return t;
}

}  // namespace title
