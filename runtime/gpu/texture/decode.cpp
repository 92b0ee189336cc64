#include "runtime/gpu/texture/decode.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "runtime/cpu/guest_range.h"
#include "runtime/gpu/formats/format_table.h"
#include "runtime/gpu/texture/row_convert.h"
#include "runtime/gpu/texture/swizzle.h"
#include "runtime/gpu/texture/texel_convert.h"
#include "runtime/gpu/texture/texel_kernels.h"
#include "runtime/gpu/texture/wide.h"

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

// The tables of the level's size, kept from one decode to the next on the
// same thread: levels of one size tend to come together.
const SwizzleTables& MakeTables(const Level& l) {
  struct Kept {
    uint32_t w = 0, h = 0, d = 0, bpp = 0;
    SwizzleTables tables;
  };
  static thread_local Kept s_kept;
  if (s_kept.w != l.w || s_kept.h != l.h || s_kept.d != l.d || s_kept.bpp != l.bpp) {
    const SwizzleMasks m = MakeSwizzleMasks(l.w, l.h, l.d);
    s_kept.tables = {Spread(l.w, m.x, l.bpp), Spread(l.h, m.y, l.bpp), Spread(l.d, m.z, l.bpp)};
    s_kept.w = l.w;
    s_kept.h = l.h;
    s_kept.d = l.d;
    s_kept.bpp = l.bpp;
  }
  return s_kept.tables;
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

// Converts one gathered row of guest texels into host texels: through the
// format's row converter, through the palette for "P8" with one, or not at
// all when the texels are already host texels and already in place.
struct RowOutput {
  texel::RowConverter convert;
  const unsigned* palette;

  void operator()(const uint8_t* in, uint8_t* out, uint32_t count) const {
    if (palette) {
      // Palette words are copied as stored: an A8R8G8B8 word is blue, green,
      // red, alpha.
      for (uint32_t x = 0; x < count; ++x) std::memcpy(out + 4 * x, &palette[in[x]], 4);
    } else if (convert) {
      convert(in, out, count);
    } else if (in != out) {
      std::memcpy(out, in, size_t{count} * 4);
    }
  }
};

void DecodeLinear(const TextureDesc& desc, const Level& l, const uint8_t* src, uint8_t* out,
                  const RowOutput& row) {
  for (uint32_t y = 0; y < l.h; ++y)
    row(src + uint64_t{y} * desc.pitch, out + uint64_t{y} * l.w * 4, l.w);
}

// A flat level of whole 4 x 4 tiles: its index bits 0..3 belong to x0, y0,
// x1, y1.
bool WholeTiles(const Level& l) {
  return l.w >= 4 && l.h >= 4 && (l.w | l.h) % 4 == 0 && l.d == 1;
}

// One row of a swizzled level, texel by texel through the column table.
template <unsigned Bpp>
void GatherRow(const uint8_t* src, const uint32_t* column, uint32_t base, uint32_t w,
               uint8_t* row) {
  for (uint32_t x = 0; x < w; ++x) std::memcpy(row + x * Bpp, src + (column[x] | base), Bpp);
}

// Four rows ty..ty+3 of a flat level whose index bits 0..3 belong to x0, y0,
// x1, y1: every aligned 4 x 4 tile is then 16 texels in a row, and output
// row r of a tile is texels {0, 1, 4, 5} after the row's own start
// (r & 1) << 1 | (r >> 1) << 3. One tile at a time, in registers.
template <unsigned Bpp>
void GatherTileRows(const uint8_t* src, const uint32_t* column, uint32_t base, uint32_t w,
                    uint8_t* const rows[4]) {
  for (uint32_t x = 0; x < w; x += 4) {
    const uint8_t* tile = src + (column[x] | base);
    if constexpr (Bpp == 4) {
      const __m128i* in = reinterpret_cast<const __m128i*>(tile);
      const __m128i a = _mm_loadu_si128(in), b = _mm_loadu_si128(in + 1);
      const __m128i c = _mm_loadu_si128(in + 2), d = _mm_loadu_si128(in + 3);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(rows[0] + 4 * x), _mm_unpacklo_epi64(a, b));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(rows[1] + 4 * x), _mm_unpackhi_epi64(a, b));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(rows[2] + 4 * x), _mm_unpacklo_epi64(c, d));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(rows[3] + 4 * x), _mm_unpackhi_epi64(c, d));
    } else if constexpr (Bpp == 2) {
      // 32-bit lanes hold texel pairs {0,1} {2,3} {4,5} {6,7}: rows 0 and 1
      // take lanes 0, 2 and 1, 3.
      const __m128i* in = reinterpret_cast<const __m128i*>(tile);
      const __m128i top = _mm_shuffle_epi32(_mm_loadu_si128(in), _MM_SHUFFLE(3, 1, 2, 0));
      const __m128i bottom = _mm_shuffle_epi32(_mm_loadu_si128(in + 1), _MM_SHUFFLE(3, 1, 2, 0));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(rows[0] + 2 * x), top);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(rows[1] + 2 * x), _mm_unpackhi_epi64(top, top));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(rows[2] + 2 * x), bottom);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(rows[3] + 2 * x),
                       _mm_unpackhi_epi64(bottom, bottom));
    } else {
      uint16_t pairs[8];  // texel pairs {0,1} {2,3} ... {14,15}
      std::memcpy(pairs, tile, sizeof pairs);
      for (unsigned r = 0; r < 4; ++r) {
        const unsigned first = (r & 1) + (r >> 1) * 4;
        const uint16_t two[2] = {pairs[first], pairs[first + 2]};
        std::memcpy(rows[r] + x, two, 4);
      }
    }
  }
}

// Rows are gathered in guest order, then converted a whole row at a time.
// 32-bit texels are gathered straight into the output and converted there;
// narrower ones go through a few rows of staging.
template <unsigned Bpp>
void DecodeSwizzled(const Level& l, const uint8_t* src, uint8_t* out, const RowOutput& row) {
  const SwizzleTables& t = MakeTables(l);
  const size_t out_row = size_t{l.w} * 4;
  const bool tiles = WholeTiles(l);
  std::vector<uint8_t> staging(Bpp == 4 ? 0 : size_t{4} * l.w * Bpp);
  auto stage = [&](uint8_t* out_row_start, unsigned r) {
    return Bpp == 4 ? out_row_start : staging.data() + size_t{r} * l.w * Bpp;
  };
  if (tiles) {
    for (uint32_t y = 0; y < l.h; y += 4) {
      uint8_t* o = out + y * out_row;
      uint8_t* const rows[4] = {stage(o, 0), stage(o + out_row, 1), stage(o + 2 * out_row, 2),
                                stage(o + 3 * out_row, 3)};
      GatherTileRows<Bpp>(src, t.x.data(), t.y[y], l.w, rows);
      for (unsigned r = 0; r < 4; ++r) row(rows[r], o + r * out_row, l.w);
    }
    return;
  }
  for (uint32_t z = 0; z < l.d; ++z) {
    for (uint32_t y = 0; y < l.h; ++y) {
      uint8_t* o = out + (uint64_t{z} * l.h + y) * out_row;
      uint8_t* gathered = stage(o, 0);
      GatherRow<Bpp>(src, t.x.data(), t.y[y] | t.z[z], l.w, gathered);
      row(gathered, o, l.w);
    }
  }
}

// Tiles straight into host texels, for formats with a register converter,
// four output rows at a time: a 32-bit tile's rows are four texels, one
// register each; two 16-bit tiles side by side make rows of eight.
template <class K>
inline void ConvertTileRows(const uint8_t* tile, const uint8_t* next, uint8_t* at, size_t out_row) {
  auto store = [](uint8_t* o, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v); };
  auto load = [](const uint8_t* in) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  };
  if constexpr (K::kBytes == 4) {
    const __m128i a = load(tile), b = load(tile + 16);
    const __m128i c = load(tile + 32), d = load(tile + 48);
    store(at, K::Convert(_mm_unpacklo_epi64(a, b)));
    store(at + out_row, K::Convert(_mm_unpackhi_epi64(a, b)));
    store(at + 2 * out_row, K::Convert(_mm_unpacklo_epi64(c, d)));
    store(at + 3 * out_row, K::Convert(_mm_unpackhi_epi64(c, d)));
  } else {
    // 32-bit lanes hold texel pairs {0,1} {2,3} {4,5} {6,7}; lanes 0, 2
    // are a tile's row 0 and lanes 1, 3 its row 1.
    const int kRows = _MM_SHUFFLE(3, 1, 2, 0);
    const __m128i a_top = _mm_shuffle_epi32(load(tile), kRows);
    const __m128i a_bottom = _mm_shuffle_epi32(load(tile + 16), kRows);
    const __m128i b_top = _mm_shuffle_epi32(load(next), kRows);
    const __m128i b_bottom = _mm_shuffle_epi32(load(next + 16), kRows);
    auto put = [&](uint8_t* row, __m128i eight) {
      __m128i first4, last4;
      K::Convert(eight, first4, last4);
      store(row, first4);
      store(row + 16, last4);
    };
    put(at, _mm_unpacklo_epi64(a_top, b_top));
    put(at + out_row, _mm_unpackhi_epi64(a_top, b_top));
    put(at + 2 * out_row, _mm_unpacklo_epi64(a_bottom, b_bottom));
    put(at + 3 * out_row, _mm_unpackhi_epi64(a_bottom, b_bottom));
  }
}

constexpr uint32_t kAhead = 24;  // tiles prefetched ahead along a strip

template <class K>
void DecodeTilesConverted(const Level& l, const uint8_t* src, uint8_t* out) {
  const SwizzleTables& t = MakeTables(l);
  const size_t out_row = size_t{l.w} * 4;
  for (uint32_t ty = 0; ty < l.h; ty += 4) {
    uint8_t* o = out + ty * out_row;
    for (uint32_t tx = 0; tx < l.w; tx += K::kCount) {
      // Tiles of a strip lie apart in the source; ask for one a few ahead,
      // reaching into the next strip near the end of this one.
      const uint32_t ahead = tx + kAhead * K::kCount;
      if (ahead < l.w) {
        _mm_prefetch(reinterpret_cast<const char*>(src + (t.x[ahead] | t.y[ty])), _MM_HINT_T0);
      } else if (ty + 4 < l.h && ahead - l.w < l.w) {
        _mm_prefetch(reinterpret_cast<const char*>(src + (t.x[ahead - l.w] | t.y[ty + 4])),
                     _MM_HINT_T0);
      }
      const uint8_t* next = K::kBytes == 4 ? nullptr : src + (t.x[tx + 4] | t.y[ty]);
      ConvertTileRows<K>(src + (t.x[tx] | t.y[ty]), next, o + 4 * tx, out_row);
    }
  }
}

void DecodeColor(const TextureDesc& desc, const Level& l, const uint8_t* src, uint8_t* out,
                 const RowOutput& row) {
  if (desc.linear) return DecodeLinear(desc, l, src, out, row);
  if (!row.palette && WholeTiles(l)) {
    bool done = false;
    texel::WithKernel(desc.format, [&](auto kernel) {
      using K = decltype(kernel);
      // Pairs of 16-bit tiles need rows of whole eights.
      if constexpr (K::kBytes != 1) {
        if (K::kBytes == 2 && l.w % 8 != 0) return;
        if (l.w % 8 == 0 && texel::UseWide()) {
          const SwizzleTables& t = MakeTables(l);
          done = texel::DecodeTilesWide(desc.format, l.w, l.h, t.x.data(), t.y.data(), src, out);
          if (done) return;
        }
        DecodeTilesConverted<K>(l, src, out);
        done = true;
      }
    });
    if (done) return;
  }
  switch (l.bpp) {
    case 1:
      return DecodeSwizzled<1>(l, src, out, row);
    case 2:
      return DecodeSwizzled<2>(l, src, out, row);
    default:
      return DecodeSwizzled<4>(l, src, out, row);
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
  } else {
    const bool indexed = desc.format == kFormatP8 && palette;
    DecodeColor(desc, l, src, o,
                RowOutput{indexed ? nullptr : texel::RowConverterFor(desc.format),
                          indexed ? palette : nullptr});
  }
  return true;
}

}  // namespace gpu
