#include "runtime/gpu/texture/decode.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "runtime/cpu/guest_range.h"
#include "runtime/gpu/formats/format_table.h"
#include "runtime/gpu/texture/swizzle.h"
#include "runtime/gpu/texture/texel_convert.h"

namespace gpu {

namespace {

struct Level {
  uint32_t w, h, d;
  uint32_t bpp;  // bytes per texel (uncompressed formats)
};

// Byte offsets of every column, row and slice in swizzled order; a texel's
// offset is the OR of its three entries (bpp is a power of two, so scaling
// the index commutes with the OR).
struct SwizzleTables {
  std::vector<uint32_t> x, y, z;
};

std::vector<uint32_t> Spread(uint32_t count, uint32_t mask, uint32_t bpp) {
  std::vector<uint32_t> out(count);
  uint32_t index = 0;
  for (uint32_t i = 0; i < count; ++i) {
    out[i] = index * bpp;
    index = ((index | ~mask) + 1) & mask;  // next value inside the mask's bits
  }
  return out;
}

SwizzleTables MakeTables(const Level& l) {
  const SwizzleMasks m = MakeSwizzleMasks(l.w, l.h, l.d);
  return {Spread(l.w, m.x, l.bpp), Spread(l.h, m.y, l.bpp), Spread(l.d, m.z, l.bpp)};
}

// The bytes from the level's start that a decode reads, so that the whole
// read can be checked against the guest window before it starts.
uint64_t ReadSpan(const TextureDesc& desc, const FormatInfo& f, const Level& l) {
  if (f.compressed) {
    const uint64_t row = std::max<uint64_t>(1, (l.w + 3ull) / 4) * f.bits;
    return uint64_t{l.d} * std::max<uint64_t>(1, (l.h + 3ull) / 4) * row;
  }
  if (desc.linear) {
    uint64_t last_row = uint64_t{l.w} * l.bpp;
    if (desc.format == kFormatYuy2 || desc.format == kFormatUyvy) {
      last_row = 2ull * ((l.w - 1) & ~1u) + 4;  // whole 4-byte groups
    }
    return uint64_t{l.h - 1} * desc.pitch + last_row;
  }
  const uint32_t slices = f.kind == kKindDepth ? 1 : l.d;
  const SwizzleMasks m = MakeSwizzleMasks(l.w, l.h, l.d);
  const uint64_t last = SwizzleIndex(m, l.w - 1, l.h - 1, slices - 1);
  return (last + 1) * l.bpp;
}

template <class Convert>
void DecodeLinear(const TextureDesc& desc, const Level& l, const uint8_t* src, uint8_t* out,
                  Convert convert) {
  if (desc.format == kFormatA8R8G8B8 || desc.format == kFormatLinA8R8G8B8) {
    // Already the host layout: whole rows at once.
    for (uint32_t y = 0; y < l.h; ++y) {
      std::memcpy(out + uint64_t{y} * l.w * 4, src + uint64_t{y} * desc.pitch, l.w * 4);
    }
    return;
  }
  for (uint32_t y = 0; y < l.h; ++y) {
    const uint8_t* row = src + uint64_t{y} * desc.pitch;
    uint8_t* o = out + uint64_t{y} * l.w * 4;
    for (uint32_t x = 0; x < l.w; ++x) convert(row + x * l.bpp, o + x * 4);
  }
}

template <class Convert>
void DecodeSwizzled(const Level& l, const uint8_t* src, uint8_t* out, Convert convert) {
  const SwizzleTables t = MakeTables(l);
  for (uint32_t z = 0; z < l.d; ++z) {
    for (uint32_t y = 0; y < l.h; ++y) {
      const uint32_t base = t.y[y] | t.z[z];
      uint8_t* o = out + (uint64_t{z} * l.h + y) * l.w * 4;
      for (uint32_t x = 0; x < l.w; ++x) convert(src + (t.x[x] | base), o + x * 4);
    }
  }
}

// A flat level made of whole 4 x 4 tiles gives its index bits 0..3 to x0, y0,
// x1, y1, so every aligned tile is 16 texels in a row: one table lookup per
// tile, and each output row of a tile comes from texels {0, 1, 4, 5} after
// the row's own start (row r starts at index (r & 1) << 1 | (r >> 1) << 3).
// Levels from a header are powers of two; a hand-made description need not be.
template <class Convert>
void DecodeSwizzledTiles(const Level& l, const uint8_t* src, uint8_t* out, Convert convert) {
  const SwizzleTables t = MakeTables(l);
  const uint32_t bpp = l.bpp;
  // Tiles are visited in blocks of up to 32 x 32 texels: in a square part of
  // the level x and y alternate, so such a block is one run of source bytes
  // (4 KB of 32-bit texels) and 32 short output rows, instead of strips that
  // touch every source page of the level.
  const uint32_t block = std::min({32u, l.w & (0u - l.w), l.h & (0u - l.h)});
  for (uint32_t by = 0; by < l.h; by += block) {
    for (uint32_t bx = 0; bx < l.w; bx += block) {
      for (uint32_t ty = by; ty < by + block; ty += 4) {
        for (uint32_t tx = bx; tx < bx + block; tx += 4) {
          const uint8_t* tile = src + (t.x[tx] | t.y[ty]);
          for (uint32_t r = 0; r < 4; ++r) {
            const uint8_t* in = tile + ((r & 1) << 1 | (r >> 1) << 3) * bpp;
            uint8_t* o = out + (uint64_t{ty + r} * l.w + tx) * 4;
            convert(in, o);
            convert(in + bpp, o + 4);
            convert(in + 4 * bpp, o + 8);
            convert(in + 5 * bpp, o + 12);
          }
        }
      }
    }
  }
}

template <class Convert>
void DecodeColor(const TextureDesc& desc, const Level& l, const uint8_t* src, uint8_t* out,
                 Convert convert) {
  if (desc.linear) {
    DecodeLinear(desc, l, src, out, convert);
  } else if (l.w >= 4 && l.h >= 4 && (l.w | l.h) % 4 == 0 && l.d == 1) {
    DecodeSwizzledTiles(l, src, out, convert);
  } else {
    DecodeSwizzled(l, src, out, convert);
  }
}

float DepthValue(unsigned code, uint32_t value) {
  switch (code) {
    case kFormatD24S8:
    case kFormatLinD24S8:
      return static_cast<float>((value >> 8) / 16777215.0);
    case kFormatF24S8:
    case kFormatLinF24S8:
      // The upper 24 bits: an unsigned float, 8-bit exponent, 16-bit mantissa.
      return std::bit_cast<float>((value >> 1) & ~0x7Fu);
    case kFormatD16:
    case kFormatLinD16:
      return static_cast<float>((value & 0xFFFF) / 65535.0);
    default:  // "F16", "LIN_F16": 4-bit exponent, 12-bit mantissa; 0xFFFF is 1.0
      return std::bit_cast<float>(((value & 0xFFFF) << 11) + 0x3C000000u) / 511.9375f;
  }
}

// Depth buffers decode slice 0 only; a volume's further slices stay zero.
void DecodeDepth(const TextureDesc& desc, const Level& l, const uint8_t* src, uint8_t* out) {
  SwizzleTables t;
  if (!desc.linear) t = MakeTables(l);
  for (uint32_t y = 0; y < l.h; ++y) {
    for (uint32_t x = 0; x < l.w; ++x) {
      const uint8_t* in =
          desc.linear ? src + uint64_t{y} * desc.pitch + x * l.bpp : src + (t.x[x] | t.y[y]);
      uint32_t value = 0;
      std::memcpy(&value, in, l.bpp);
      const float depth = DepthValue(desc.format, value);
      std::memcpy(out + (uint64_t{y} * l.w + x) * 4, &depth, 4);
    }
  }
  std::fill(out + uint64_t{l.w} * l.h * 4, out + uint64_t{l.w} * l.h * l.d * 4, 0);
}

uint8_t ClampByte(int v) {
  return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

void PutYuv(uint8_t* out, int y, int u, int v) {
  const int c = 298 * (y - 16);
  const int d = u - 128, e = v - 128;
  texel::Put(out, ClampByte((c + 516 * d + 128) >> 8),
             ClampByte((c - 100 * d - 208 * e + 128) >> 8), ClampByte((c + 409 * e + 128) >> 8),
             255);
}

// Two pixels per 4-byte group: YUY2 holds Y0 U Y1 V, UYVY holds U Y0 V Y1.
void DecodeYuv(const TextureDesc& desc, const Level& l, const uint8_t* src, uint8_t* out) {
  const bool uyvy = desc.format == kFormatUyvy;
  for (uint32_t y = 0; y < l.h; ++y) {
    const uint8_t* row = src + uint64_t{y} * desc.pitch;
    uint8_t* o = out + uint64_t{y} * l.w * 4;
    for (uint32_t j = 0; j < l.w; j += 2) {
      const uint8_t* g = row + 2 * j;
      const int y0 = uyvy ? g[1] : g[0], y1 = uyvy ? g[3] : g[2];
      const int u = uyvy ? g[0] : g[1], v = uyvy ? g[2] : g[3];
      PutYuv(o + j * 4, y0, u, v);
      if (j + 1 < l.w) PutYuv(o + (j + 1) * 4, y1, u, v);
    }
  }
}

}  // namespace

bool DecodeLevel(const TextureDesc& desc, unsigned level, unsigned face,
                 const unsigned char* texels, const unsigned* palette,
                 std::vector<unsigned char>& out, unsigned& pitch) {
  const FormatInfo& f = Format(desc.format);
  Level l{};
  if (desc.linear) {
    l = {desc.width, desc.height, 1, 0};
  } else {
    const unsigned shift = std::min(level, 31u);
    l = {std::max(1u, desc.width >> shift), std::max(1u, desc.height >> shift),
         std::max(1u, desc.depth >> shift), 0};
  }
  l.w = std::max(1u, l.w);
  l.h = std::max(1u, l.h);
  l.bpp = f.compressed ? 0 : f.bits / 8u;

  const uint64_t start =
      (desc.cube ? uint64_t{face} * FaceSize64(desc) : 0) + LevelOffset64(desc, level);
  if (!guest::CheckRange(desc.data, start + ReadSpan(desc, f, l), "gpu: texture decode")) {
    out.clear();
    pitch = 0;
    return false;
  }
  const uint8_t* src = texels + start;

  if (f.compressed) {
    pitch = std::max(1u, (l.w + 3) / 4) * f.bits;
    const size_t bytes = size_t{l.d} * std::max(1u, (l.h + 3) / 4) * pitch;
    out.resize(bytes);
    std::memcpy(out.data(), src, bytes);
    return true;
  }

  pitch = l.w * 4;
  out.resize(size_t{l.w} * 4 * l.h * l.d);
  uint8_t* o = out.data();
  if (f.kind == kKindDepth) {
    DecodeDepth(desc, l, src, o);
  } else if (desc.format == kFormatYuy2 || desc.format == kFormatUyvy) {
    DecodeYuv(desc, l, src, o);
  } else if (desc.format == kFormatP8 && palette) {
    // Palette words are copied as stored: an A8R8G8B8 word is blue, green, red, alpha.
    DecodeColor(desc, l, src, o,
                [palette](const uint8_t* in, uint8_t* px) { std::memcpy(px, &palette[*in], 4); });
  } else {
    texel::WithConverter(desc.format, [&](auto convert) { DecodeColor(desc, l, src, o, convert); });
  }
  return true;
}

}  // namespace gpu
