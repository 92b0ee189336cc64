#include "runtime/gpu/texture/row_convert.h"

#include <emmintrin.h>

#include <cstring>

#include "runtime/gpu/formats/format_table.h"
#include "runtime/gpu/texture/texel_convert.h"

namespace gpu::texel {

namespace {

template <class Convert, unsigned Bytes>
void ScalarRow(const uint8_t* in, uint8_t* out, uint32_t count) {
  const Convert convert{};
  for (uint32_t i = 0; i < count; ++i) convert(in + i * Bytes, out + 4 * i);
}

template <unsigned Bytes>
RowConverter ScalarRowFor(unsigned code) {
  RowConverter row = nullptr;
  WithConverter(code, [&](auto convert) { row = &ScalarRow<decltype(convert), Bytes>; });
  return row;
}

// The last texels of a row, fewer than one register holds, go through the
// same register code from a zero-padded copy.
template <unsigned InBytes, unsigned Texels, class Kernel>
void Tail(const Kernel& kernel, const uint8_t* in, uint8_t* out, uint32_t count) {
  if (count == 0) return;
  alignas(16) uint8_t padded_in[InBytes * Texels] = {};
  alignas(16) uint8_t padded_out[4 * Texels];
  std::memcpy(padded_in, in, InBytes * count);
  kernel(padded_in, padded_out);
  std::memcpy(out, padded_out, 4 * count);
}

inline __m128i Set16(int v) {
  return _mm_set1_epi16(static_cast<short>(v));
}
inline __m128i Set32(uint32_t v) {
  return _mm_set1_epi32(static_cast<int>(v));
}
// The channel expansions of the one-texel table, on eight 16-bit lanes
// holding 0..31, 0..63 and 0..15.
inline __m128i E5(__m128i x) {
  return _mm_or_si128(_mm_slli_epi16(x, 3), _mm_srli_epi16(x, 2));
}
inline __m128i E6(__m128i x) {
  return _mm_or_si128(_mm_slli_epi16(x, 2), _mm_srli_epi16(x, 4));
}
inline __m128i E4(__m128i x) {
  return _mm_or_si128(_mm_slli_epi16(x, 4), x);
}
// Bits [shift, shift + width) of every 16-bit lane.
template <int Shift, int Width>
inline __m128i Field(__m128i v) {
  return _mm_and_si128(_mm_srli_epi16(v, Shift), Set16((1 << Width) - 1));
}

// Eight 16-bit texels: Split gives per lane blue | green << 8 and
// red | alpha << 8, which interleave into eight host texels.
template <class Split>
void Row16(const uint8_t* in, uint8_t* out, uint32_t count) {
  auto kernel = [](const uint8_t* i8, uint8_t* o8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(i8));
    __m128i bg, ra;
    Split{}(v, bg, ra);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o8), _mm_unpacklo_epi16(bg, ra));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o8 + 16), _mm_unpackhi_epi16(bg, ra));
  };
  uint32_t i = 0;
  for (; i + 8 <= count; i += 8) kernel(in + 2 * i, out + 4 * i);
  Tail<2, 8>(kernel, in + 2 * i, out + 4 * i, count - i);
}

inline __m128i Pair(__m128i low, __m128i high) {
  return _mm_or_si128(low, _mm_slli_epi16(high, 8));
}

struct SplitR5G6B5 {
  void operator()(__m128i v, __m128i& bg, __m128i& ra) const {
    bg = Pair(E5(Field<0, 5>(v)), E6(Field<5, 6>(v)));
    ra = _mm_or_si128(E5(_mm_srli_epi16(v, 11)), Set16(0xFF00));
  }
};
struct SplitA1R5G5B5 {
  void operator()(__m128i v, __m128i& bg, __m128i& ra) const {
    bg = Pair(E5(Field<0, 5>(v)), E5(Field<5, 5>(v)));
    const __m128i alpha = _mm_and_si128(_mm_srai_epi16(v, 15), Set16(0xFF00));
    ra = _mm_or_si128(E5(Field<10, 5>(v)), alpha);
  }
};
struct SplitX1R5G5B5 {
  void operator()(__m128i v, __m128i& bg, __m128i& ra) const {
    bg = Pair(E5(Field<0, 5>(v)), E5(Field<5, 5>(v)));
    ra = _mm_or_si128(E5(Field<10, 5>(v)), Set16(0xFF00));
  }
};
struct SplitA4R4G4B4 {
  void operator()(__m128i v, __m128i& bg, __m128i& ra) const {
    bg = Pair(E4(Field<0, 4>(v)), E4(Field<4, 4>(v)));
    ra = Pair(E4(Field<8, 4>(v)), E4(_mm_srli_epi16(v, 12)));
  }
};
struct SplitR5G5B5A1 {
  void operator()(__m128i v, __m128i& bg, __m128i& ra) const {
    bg = Pair(E5(Field<1, 5>(v)), E5(Field<6, 5>(v)));
    const __m128i bit = _mm_and_si128(v, Set16(1));
    const __m128i alpha = _mm_and_si128(_mm_sub_epi16(_mm_setzero_si128(), bit), Set16(0xFF00));
    ra = _mm_or_si128(E5(_mm_srli_epi16(v, 11)), alpha);
  }
};
struct SplitR4G4B4A4 {
  void operator()(__m128i v, __m128i& bg, __m128i& ra) const {
    bg = Pair(E4(Field<4, 4>(v)), E4(Field<8, 4>(v)));
    ra = Pair(E4(_mm_srli_epi16(v, 12)), E4(Field<0, 4>(v)));
  }
};
struct SplitL6V5U5 {
  void operator()(__m128i v, __m128i& bg, __m128i& ra) const {
    bg = Pair(E6(_mm_srli_epi16(v, 10)), E5(Field<5, 5>(v)));
    ra = _mm_or_si128(E5(Field<0, 5>(v)), Set16(0xFF00));
  }
};
struct SplitA8L8 {  // b0 b0 b0 b1
  void operator()(__m128i v, __m128i& bg, __m128i& ra) const {
    const __m128i l = _mm_and_si128(v, Set16(0xFF));
    bg = Pair(l, l);
    ra = v;
  }
};
struct SplitL16 {  // b1 b1 b1 255
  void operator()(__m128i v, __m128i& bg, __m128i& ra) const {
    const __m128i h = _mm_srli_epi16(v, 8);
    bg = Pair(h, h);
    ra = _mm_or_si128(h, Set16(0xFF00));
  }
};
struct SplitR8B8 {  // b0 b0 b1 b1
  void operator()(__m128i v, __m128i& bg, __m128i& ra) const {
    const __m128i l = _mm_and_si128(v, Set16(0xFF)), h = _mm_srli_epi16(v, 8);
    bg = Pair(l, l);
    ra = Pair(h, h);
  }
};
struct SplitG8B8 {  // b0 b1 b0 b1
  void operator()(__m128i v, __m128i& bg, __m128i& ra) const {
    bg = v;
    ra = v;
  }
};

// Four 32-bit texels rearranged in their lanes.
template <class Shuffle>
void Row32(const uint8_t* in, uint8_t* out, uint32_t count) {
  auto kernel = [](const uint8_t* i8, uint8_t* o8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(i8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o8), Shuffle{}(v));
  };
  uint32_t i = 0;
  for (; i + 4 <= count; i += 4) kernel(in + 4 * i, out + 4 * i);
  Tail<4, 4>(kernel, in + 4 * i, out + 4 * i, count - i);
}

inline __m128i Byte(__m128i v, int from, int to) {  // byte `from` of each lane moved to `to`
  const __m128i moved = from > to   ? _mm_srli_epi32(v, 8 * (from - to))
                        : from < to ? _mm_slli_epi32(v, 8 * (to - from))
                                    : v;
  return _mm_and_si128(moved, Set32(0xFFu << (8 * to)));
}

struct ShuffleX8R8G8B8 {
  __m128i operator()(__m128i v) const { return _mm_or_si128(v, Set32(0xFF000000u)); }
};
struct ShuffleA8B8G8R8 {  // b2 b1 b0 b3
  __m128i operator()(__m128i v) const {
    return _mm_or_si128(_mm_and_si128(v, Set32(0xFF00FF00u)),
                        _mm_or_si128(Byte(v, 2, 0), Byte(v, 0, 2)));
  }
};
struct ShuffleB8G8R8A8 {  // b3 b2 b1 b0
  __m128i operator()(__m128i v) const {
    return _mm_or_si128(_mm_or_si128(Byte(v, 3, 0), Byte(v, 2, 1)),
                        _mm_or_si128(Byte(v, 1, 2), Byte(v, 0, 3)));
  }
};
struct ShuffleR8G8B8A8 {  // b1 b2 b3 b0
  __m128i operator()(__m128i v) const {
    return _mm_or_si128(_mm_srli_epi32(v, 8), _mm_slli_epi32(v, 24));
  }
};
struct ShuffleV16U16 {  // 0 b3 b1 255
  __m128i operator()(__m128i v) const {
    return _mm_or_si128(_mm_or_si128(Byte(v, 3, 1), Byte(v, 1, 2)), Set32(0xFF000000u));
  }
};

// Sixteen 8-bit texels: Channels gives the blue, green, red and alpha bytes.
template <class Channels>
void Row8(const uint8_t* in, uint8_t* out, uint32_t count) {
  auto kernel = [](const uint8_t* i8, uint8_t* o8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(i8));
    __m128i b, g, r, a;
    Channels{}(v, b, g, r, a);
    const __m128i bg_lo = _mm_unpacklo_epi8(b, g), bg_hi = _mm_unpackhi_epi8(b, g);
    const __m128i ra_lo = _mm_unpacklo_epi8(r, a), ra_hi = _mm_unpackhi_epi8(r, a);
    __m128i* o = reinterpret_cast<__m128i*>(o8);
    _mm_storeu_si128(o, _mm_unpacklo_epi16(bg_lo, ra_lo));
    _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(bg_lo, ra_lo));
    _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(bg_hi, ra_hi));
    _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(bg_hi, ra_hi));
  };
  uint32_t i = 0;
  for (; i + 16 <= count; i += 16) kernel(in + i, out + 4 * i);
  Tail<1, 16>(kernel, in + i, out + 4 * i, count - i);
}

struct ChannelsL8 {
  void operator()(__m128i v, __m128i& b, __m128i& g, __m128i& r, __m128i& a) const {
    b = g = r = v;
    a = _mm_set1_epi8(-1);
  }
};
struct ChannelsAL8 {
  void operator()(__m128i v, __m128i& b, __m128i& g, __m128i& r, __m128i& a) const {
    b = g = r = a = v;
  }
};
struct ChannelsA8 {
  void operator()(__m128i v, __m128i& b, __m128i& g, __m128i& r, __m128i& a) const {
    b = g = r = _mm_set1_epi8(-1);
    a = v;
  }
};

RowConverter Simd(unsigned code) {
  switch (code) {
    case kFormatL8:
    case kFormatLinL8:
    case kFormatP8:
      return &Row8<ChannelsL8>;
    case kFormatAL8:
    case kFormatLinAL8:
      return &Row8<ChannelsAL8>;
    case kFormatA8:
    case kFormatLinA8:
      return &Row8<ChannelsA8>;
    case kFormatA1R5G5B5:
    case kFormatLinA1R5G5B5:
      return &Row16<SplitA1R5G5B5>;
    case kFormatX1R5G5B5:
    case kFormatLinX1R5G5B5:
      return &Row16<SplitX1R5G5B5>;
    case kFormatA4R4G4B4:
    case kFormatLinA4R4G4B4:
      return &Row16<SplitA4R4G4B4>;
    case kFormatR5G6B5:
    case kFormatLinR5G6B5:
      return &Row16<SplitR5G6B5>;
    case kFormatR5G5B5A1:
    case kFormatLinR5G5B5A1:
      return &Row16<SplitR5G5B5A1>;
    case kFormatR4G4B4A4:
    case kFormatLinR4G4B4A4:
      return &Row16<SplitR4G4B4A4>;
    case kFormatL6V5U5:
    case kFormatLinL6V5U5:
      return &Row16<SplitL6V5U5>;
    case kFormatA8L8:
    case kFormatLinA8L8:
      return &Row16<SplitA8L8>;
    case kFormatL16:
    case kFormatLinL16:
      return &Row16<SplitL16>;
    case kFormatR8B8:
    case kFormatLinR8B8:
      return &Row16<SplitR8B8>;
    case kFormatV8U8:
    case kFormatLinG8B8:
      return &Row16<SplitG8B8>;
    case kFormatX8R8G8B8:
    case kFormatLinX8R8G8B8:
      return &Row32<ShuffleX8R8G8B8>;
    case kFormatA8B8G8R8:
    case kFormatLinA8B8G8R8:
      return &Row32<ShuffleA8B8G8R8>;
    case kFormatB8G8R8A8:
    case kFormatLinB8G8R8A8:
      return &Row32<ShuffleB8G8R8A8>;
    case kFormatR8G8B8A8:
    case kFormatLinR8G8B8A8:
      return &Row32<ShuffleR8G8B8A8>;
    case kFormatV16U16:
    case kFormatLinV16U16:
      return &Row32<ShuffleV16U16>;
    default:
      return nullptr;
  }
}

}  // namespace

RowConverter RowConverterFor(unsigned code) {
  if (code == kFormatA8R8G8B8 || code == kFormatLinA8R8G8B8) return nullptr;
  if (RowConverter row = Simd(code)) return row;
  // Every other code, with the bytes per texel its record gives.
  switch (Format(code).bits) {
    case 8:
      return ScalarRowFor<1>(code);
    case 16:
      return ScalarRowFor<2>(code);
    default:
      return ScalarRowFor<4>(code);
  }
}

}  // namespace gpu::texel
