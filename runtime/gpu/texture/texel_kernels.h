// Guest texels converted to host texels (blue, green, red, alpha) a register
// at a time with SSE2: eight 16-bit, four 32-bit or sixteen 8-bit texels per
// step, each lane exactly as the one-texel table converts it. Internal to
// the texture decoder.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "runtime/gpu/formats/format_table.h"

namespace gpu::texel {

// The register operations the 16-bit converters are written in: SSE2 here;
// a wider set may stand in for it where the processor has one.
struct Ops128 {
  using V = __m128i;
  static V Splat(int v) { return _mm_set1_epi16(static_cast<short>(v)); }
  static V Zero() { return _mm_setzero_si128(); }
  static V And(V a, V b) { return _mm_and_si128(a, b); }
  static V Or(V a, V b) { return _mm_or_si128(a, b); }
  static V Sub(V a, V b) { return _mm_sub_epi16(a, b); }
  static V MulHigh(V a, V b) { return _mm_mulhi_epu16(a, b); }
  template <int N>
  static V Left(V v) {
    return _mm_slli_epi16(v, N);
  }
  template <int N>
  static V Right(V v) {
    return _mm_srli_epi16(v, N);
  }
  template <int N>
  static V RightSigned(V v) {
    return _mm_srai_epi16(v, N);
  }
  static V Splat32(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
  template <int N>
  static V Left32(V v) {
    return _mm_slli_epi32(v, N);
  }
  template <int N>
  static V Right32(V v) {
    return _mm_srli_epi32(v, N);
  }
};

template <class O>
inline typename O::V Pair(typename O::V low, typename O::V high) {
  return O::Or(low, O::template Left<8>(high));
}

// Bits [S, S + N) of every 16-bit lane widened to 8 bits as the one-texel
// table does (4 bits times 17; 5 and 6 bits with their top bits repeated
// below): one unsigned high multiply of the field at the lane's top bits,
// by 17 x 16, 33 x 8 or 65 x 4, whose product's top half is exactly that.
template <int S, int N, class O>
inline typename O::V Widen(typename O::V v) {
  constexpr int kTop = 16 - N;  // the field's lowest bit when it fills the top
  constexpr int kTimes = N == 4 ? 272 : N == 5 ? 264 : 260;
  const auto mask = O::Splat(((1 << N) - 1) << S);
  if constexpr (S == 0) {
    return O::MulHigh(O::template Left<kTop>(v), O::Splat(kTimes));
  } else if constexpr ((kTimes << (kTop - S)) <= 0xFFFF) {
    return O::MulHigh(O::And(v, mask), O::Splat(kTimes << (kTop - S)));
  } else {
    return O::MulHigh(O::template Left<kTop - S>(O::And(v, mask)), O::Splat(kTimes));
  }
}

// Eight (or more) 16-bit texels split into blue | green << 8 and
// red | alpha << 8 per lane.
template <class O>
struct SplitR5G6B5 {
  using V = typename O::V;
  void operator()(V v, V& bg, V& ra) const {
    bg = Pair<O>(Widen<0, 5, O>(v), Widen<5, 6, O>(v));
    ra = O::Or(Widen<11, 5, O>(v), O::Splat(0xFF00));
  }
};
template <class O>
struct SplitA1R5G5B5 {
  using V = typename O::V;
  void operator()(V v, V& bg, V& ra) const {
    bg = Pair<O>(Widen<0, 5, O>(v), Widen<5, 5, O>(v));
    const V alpha = O::And(O::template RightSigned<15>(v), O::Splat(0xFF00));
    ra = O::Or(Widen<10, 5, O>(v), alpha);
  }
};
template <class O>
struct SplitX1R5G5B5 {
  using V = typename O::V;
  void operator()(V v, V& bg, V& ra) const {
    bg = Pair<O>(Widen<0, 5, O>(v), Widen<5, 5, O>(v));
    ra = O::Or(Widen<10, 5, O>(v), O::Splat(0xFF00));
  }
};
template <class O>
struct SplitA4R4G4B4 {
  using V = typename O::V;
  void operator()(V v, V& bg, V& ra) const {
    bg = Pair<O>(Widen<0, 4, O>(v), Widen<4, 4, O>(v));
    ra = Pair<O>(Widen<8, 4, O>(v), Widen<12, 4, O>(v));
  }
};
template <class O>
struct SplitR5G5B5A1 {
  using V = typename O::V;
  void operator()(V v, V& bg, V& ra) const {
    bg = Pair<O>(Widen<1, 5, O>(v), Widen<6, 5, O>(v));
    const V bit = O::And(v, O::Splat(1));
    const V alpha = O::And(O::Sub(O::Zero(), bit), O::Splat(0xFF00));
    ra = O::Or(Widen<11, 5, O>(v), alpha);
  }
};
template <class O>
struct SplitR4G4B4A4 {
  using V = typename O::V;
  void operator()(V v, V& bg, V& ra) const {
    bg = Pair<O>(Widen<4, 4, O>(v), Widen<8, 4, O>(v));
    ra = Pair<O>(Widen<12, 4, O>(v), Widen<0, 4, O>(v));
  }
};
template <class O>
struct SplitL6V5U5 {
  using V = typename O::V;
  void operator()(V v, V& bg, V& ra) const {
    bg = Pair<O>(Widen<10, 6, O>(v), Widen<5, 5, O>(v));
    ra = O::Or(Widen<0, 5, O>(v), O::Splat(0xFF00));
  }
};
template <class O>
struct SplitA8L8 {  // b0 b0 b0 b1
  using V = typename O::V;
  void operator()(V v, V& bg, V& ra) const {
    const V l = O::And(v, O::Splat(0xFF));
    bg = Pair<O>(l, l);
    ra = v;
  }
};
template <class O>
struct SplitL16 {  // b1 b1 b1 255
  using V = typename O::V;
  void operator()(V v, V& bg, V& ra) const {
    const V h = O::template Right<8>(v);
    bg = Pair<O>(h, h);
    ra = O::Or(h, O::Splat(0xFF00));
  }
};
template <class O>
struct SplitR8B8 {  // b0 b0 b1 b1
  using V = typename O::V;
  void operator()(V v, V& bg, V& ra) const {
    const V l = O::And(v, O::Splat(0xFF)), h = O::template Right<8>(v);
    bg = Pair<O>(l, l);
    ra = Pair<O>(h, h);
  }
};
template <class O>
struct SplitG8B8 {  // b0 b1 b0 b1
  using V = typename O::V;
  void operator()(V v, V& bg, V& ra) const {
    bg = v;
    ra = v;
  }
};

// Calls fn with the split of 16-bit format `code` in registers of O and
// returns true; false when the format has none.
template <class O, class Fn>
bool WithSplit16(unsigned code, Fn&& fn) {
  switch (code) {
    case kFormatA1R5G5B5:
    case kFormatLinA1R5G5B5:
      return fn(SplitA1R5G5B5<O>{}), true;
    case kFormatX1R5G5B5:
    case kFormatLinX1R5G5B5:
      return fn(SplitX1R5G5B5<O>{}), true;
    case kFormatA4R4G4B4:
    case kFormatLinA4R4G4B4:
      return fn(SplitA4R4G4B4<O>{}), true;
    case kFormatR5G6B5:
    case kFormatLinR5G6B5:
      return fn(SplitR5G6B5<O>{}), true;
    case kFormatR5G5B5A1:
    case kFormatLinR5G5B5A1:
      return fn(SplitR5G5B5A1<O>{}), true;
    case kFormatR4G4B4A4:
    case kFormatLinR4G4B4A4:
      return fn(SplitR4G4B4A4<O>{}), true;
    case kFormatL6V5U5:
    case kFormatLinL6V5U5:
      return fn(SplitL6V5U5<O>{}), true;
    case kFormatA8L8:
    case kFormatLinA8L8:
      return fn(SplitA8L8<O>{}), true;
    case kFormatL16:
    case kFormatLinL16:
      return fn(SplitL16<O>{}), true;
    case kFormatR8B8:
    case kFormatLinR8B8:
      return fn(SplitR8B8<O>{}), true;
    case kFormatV8U8:
    case kFormatLinG8B8:
      return fn(SplitG8B8<O>{}), true;
    default:
      return false;
  }
}

// 32-bit texels rearranged in their lanes. Byte moves byte `From` of each
// lane to `To`.
template <int From, int To, class O>
inline typename O::V Byte(typename O::V v) {
  typename O::V moved = v;
  if constexpr (From > To) moved = O::template Right32<8 * (From - To)>(v);
  if constexpr (From < To) moved = O::template Left32<8 * (To - From)>(v);
  return O::And(moved, O::Splat32(0xFFu << (8 * To)));
}

template <class O>
struct ShuffleX8R8G8B8 {
  using V = typename O::V;
  V operator()(V v) const { return O::Or(v, O::Splat32(0xFF000000u)); }
};
template <class O>
struct ShuffleA8B8G8R8 {  // b2 b1 b0 b3
  using V = typename O::V;
  V operator()(V v) const {
    return O::Or(O::And(v, O::Splat32(0xFF00FF00u)), O::Or(Byte<2, 0, O>(v), Byte<0, 2, O>(v)));
  }
};
template <class O>
struct ShuffleB8G8R8A8 {  // b3 b2 b1 b0
  using V = typename O::V;
  V operator()(V v) const {
    return O::Or(O::Or(Byte<3, 0, O>(v), Byte<2, 1, O>(v)),
                 O::Or(Byte<1, 2, O>(v), Byte<0, 3, O>(v)));
  }
};
template <class O>
struct ShuffleR8G8B8A8 {  // b1 b2 b3 b0
  using V = typename O::V;
  V operator()(V v) const { return O::Or(O::template Right32<8>(v), O::template Left32<24>(v)); }
};
template <class O>
struct ShuffleV16U16 {  // 0 b3 b1 255
  using V = typename O::V;
  V operator()(V v) const {
    return O::Or(O::Or(Byte<3, 1, O>(v), Byte<1, 2, O>(v)), O::Splat32(0xFF000000u));
  }
};
template <class O>
struct Unchanged {
  using V = typename O::V;
  V operator()(V v) const { return v; }
};

// Calls fn with the rearrangement of 32-bit format `code` in registers of O
// and returns true; false when the format has none.
template <class O, class Fn>
bool WithShuffle32(unsigned code, Fn&& fn) {
  switch (code) {
    case kFormatA8R8G8B8:
    case kFormatLinA8R8G8B8:
      return fn(Unchanged<O>{}), true;
    case kFormatX8R8G8B8:
    case kFormatLinX8R8G8B8:
      return fn(ShuffleX8R8G8B8<O>{}), true;
    case kFormatA8B8G8R8:
    case kFormatLinA8B8G8R8:
      return fn(ShuffleA8B8G8R8<O>{}), true;
    case kFormatB8G8R8A8:
    case kFormatLinB8G8R8A8:
      return fn(ShuffleB8G8R8A8<O>{}), true;
    case kFormatR8G8B8A8:
    case kFormatLinR8G8B8A8:
      return fn(ShuffleR8G8B8A8<O>{}), true;
    case kFormatV16U16:
    case kFormatLinV16U16:
      return fn(ShuffleV16U16<O>{}), true;
    default:
      return false;
  }
}

// Sixteen 8-bit texels: Channels gives the blue, green, red and alpha bytes.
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

// Eight 16-bit texels: Split gives per lane blue | green << 8 and
// red | alpha << 8, which interleave into eight host texels.
template <class Split>
struct Texels16 {
  static constexpr unsigned kBytes = 2, kCount = 8;
  static void Convert(__m128i v, __m128i& first4, __m128i& last4) {
    __m128i bg, ra;
    Split{}(v, bg, ra);
    first4 = _mm_unpacklo_epi16(bg, ra);
    last4 = _mm_unpackhi_epi16(bg, ra);
  }
};

// Four 32-bit texels rearranged in their lanes.
template <class Shuffle>
struct Texels32 {
  static constexpr unsigned kBytes = 4, kCount = 4;
  static __m128i Convert(__m128i v) { return Shuffle{}(v); }
};

// Sixteen 8-bit texels: Channels gives the blue, green, red and alpha bytes.
template <class Channels>
struct Texels8 {
  static constexpr unsigned kBytes = 1, kCount = 16;
  static void Convert(__m128i v, __m128i out[4]) {
    __m128i b, g, r, a;
    Channels{}(v, b, g, r, a);
    const __m128i bg_lo = _mm_unpacklo_epi8(b, g), bg_hi = _mm_unpackhi_epi8(b, g);
    const __m128i ra_lo = _mm_unpacklo_epi8(r, a), ra_hi = _mm_unpackhi_epi8(r, a);
    out[0] = _mm_unpacklo_epi16(bg_lo, ra_lo);
    out[1] = _mm_unpackhi_epi16(bg_lo, ra_lo);
    out[2] = _mm_unpacklo_epi16(bg_hi, ra_hi);
    out[3] = _mm_unpackhi_epi16(bg_hi, ra_hi);
  }
};

// Calls fn with the register converter of format `code` (a Texels16,
// Texels32 or Texels8) and returns true; false when the format has none.
template <class Fn>
bool WithKernel(unsigned code, Fn&& fn) {
  switch (code) {
    case kFormatL8:
    case kFormatLinL8:
    case kFormatP8:
      return fn(Texels8<ChannelsL8>{}), true;
    case kFormatAL8:
    case kFormatLinAL8:
      return fn(Texels8<ChannelsAL8>{}), true;
    case kFormatA8:
    case kFormatLinA8:
      return fn(Texels8<ChannelsA8>{}), true;
    default:
      return WithSplit16<Ops128>(code, [&](auto split) { fn(Texels16<decltype(split)>{}); }) ||
             WithShuffle32<Ops128>(code, [&](auto shuffle) { fn(Texels32<decltype(shuffle)>{}); });
  }
}

}  // namespace gpu::texel
