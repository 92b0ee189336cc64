// Tiles converted with AVX2: two tiles side by side make four rows of eight
// texels, converted by the same splits and rearrangements the SSE2 form
// uses, written over wider registers: a 16-bit register holds two such rows,
// a 32-bit one a row.
//
// Everything in this file is compiled for AVX2, so nothing here may be an
// inline function the rest of the program could share: the splits are
// instantiated only with the register set defined here, which has internal
// linkage, and only the entry point has outside linkage.
#include <immintrin.h>

// From here on, every function is compiled for AVX2.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#endif

#include "runtime/gpu/texture/texel_kernels.h"
#include "runtime/gpu/texture/wide.h"

namespace gpu::texel {

namespace {

struct Ops256 {
  using V = __m256i;
  static V Splat(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
  static V Zero() { return _mm256_setzero_si256(); }
  static V And(V a, V b) { return _mm256_and_si256(a, b); }
  static V Or(V a, V b) { return _mm256_or_si256(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_epi16(a, b); }
  static V MulHigh(V a, V b) { return _mm256_mulhi_epu16(a, b); }
  template <int N>
  static V Left(V v) {
    return _mm256_slli_epi16(v, N);
  }
  template <int N>
  static V Right(V v) {
    return _mm256_srli_epi16(v, N);
  }
  template <int N>
  static V RightSigned(V v) {
    return _mm256_srai_epi16(v, N);
  }
  static V Splat32(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
  template <int N>
  static V Left32(V v) {
    return _mm256_slli_epi32(v, N);
  }
  template <int N>
  static V Right32(V v) {
    return _mm256_srli_epi32(v, N);
  }
};

constexpr uint32_t kAhead = 8;  // tile pairs prefetched ahead along a strip

inline __m256i Load(const uint8_t* in) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
}
inline void Store(uint8_t* out, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
}

// The tile pair kAhead pairs along the strip, or on the next strip once
// this one ends.
inline void PrefetchAhead(uint32_t w, uint32_t h, const uint32_t* column, const uint32_t* row,
                          const uint8_t* src, uint32_t tx, uint32_t ty) {
  const uint32_t ahead = tx + 8 * kAhead;
  if (ahead < w) {
    _mm_prefetch(reinterpret_cast<const char*>(src + (column[ahead] | row[ty])), _MM_HINT_T0);
  } else if (ty + 4 < h && ahead - w < w) {
    _mm_prefetch(reinterpret_cast<const char*>(src + (column[ahead - w] | row[ty + 4])),
                 _MM_HINT_T0);
  }
}

template <class Split>
void Strips16(uint32_t w, uint32_t h, const uint32_t* column, const uint32_t* row,
              const uint8_t* src, uint8_t* out) {
  const size_t out_row = size_t{w} * 4;
  // Two rows of eight texels in one register: bg and ra per lane, then the
  // four-texel halves of each row brought together.
  auto put = [&](uint8_t* first_row, uint8_t* second_row, __m256i rows) {
    __m256i bg, ra;
    Split{}(rows, bg, ra);
    const __m256i low = _mm256_unpacklo_epi16(bg, ra), high = _mm256_unpackhi_epi16(bg, ra);
    Store(first_row, _mm256_permute2x128_si256(low, high, 0x20));
    Store(second_row, _mm256_permute2x128_si256(low, high, 0x31));
  };
  for (uint32_t ty = 0; ty < h; ty += 4) {
    uint8_t* o = out + ty * out_row;
    for (uint32_t tx = 0; tx < w; tx += 8) {
      PrefetchAhead(w, h, column, row, src, tx, ty);
      // A tile's 32-bit lanes hold texel pairs: in each half, lanes 0 and 2
      // are one row and lanes 1 and 3 the next, so after the shuffle each
      // half is two rows of four.
      const int kRows = _MM_SHUFFLE(3, 1, 2, 0);
      const __m256i a = _mm256_shuffle_epi32(Load(src + (column[tx] | row[ty])), kRows);
      const __m256i b = _mm256_shuffle_epi32(Load(src + (column[tx + 4] | row[ty])), kRows);
      uint8_t* at = o + 4 * tx;
      put(at, at + 2 * out_row, _mm256_unpacklo_epi64(a, b));            // rows 0 and 2
      put(at + out_row, at + 3 * out_row, _mm256_unpackhi_epi64(a, b));  // rows 1 and 3
    }
  }
}

template <class Shuffle>
void Strips32(uint32_t w, uint32_t h, const uint32_t* column, const uint32_t* row,
              const uint8_t* src, uint8_t* out) {
  const size_t out_row = size_t{w} * 4;
  for (uint32_t ty = 0; ty < h; ty += 4) {
    uint8_t* o = out + ty * out_row;
    for (uint32_t tx = 0; tx < w; tx += 8) {
      PrefetchAhead(w, h, column, row, src, tx, ty);
      // A tile's 16-byte quarters hold two texels of two rows each; after
      // the 64-bit shuffle each half of a register is one row of four.
      const uint8_t* a = src + (column[tx] | row[ty]);
      const uint8_t* b = src + (column[tx + 4] | row[ty]);
      const int kRows = _MM_SHUFFLE(3, 1, 2, 0);
      uint8_t* at = o + 4 * tx;
      for (int half = 0; half < 2; ++half) {
        const __m256i left = _mm256_permute4x64_epi64(Load(a + 32 * half), kRows);
        const __m256i right = _mm256_permute4x64_epi64(Load(b + 32 * half), kRows);
        Store(at + 2 * half * out_row, Shuffle{}(_mm256_permute2x128_si256(left, right, 0x20)));
        Store(at + (2 * half + 1) * out_row,
              Shuffle{}(_mm256_permute2x128_si256(left, right, 0x31)));
      }
    }
  }
}

}  // namespace

bool DecodeTilesWide(unsigned code, uint32_t width, uint32_t height, const uint32_t* column,
                     const uint32_t* row, const uint8_t* src, uint8_t* out) {
  const bool done =
      WithSplit16<Ops256>(
          code,
          [&](auto split) { Strips16<decltype(split)>(width, height, column, row, src, out); }) ||
      WithShuffle32<Ops256>(code, [&](auto shuffle) {
        Strips32<decltype(shuffle)>(width, height, column, row, src, out);
      });
  _mm256_zeroupper();
  return done;
}

}  // namespace gpu::texel

#if defined(__clang__)
#pragma clang attribute pop
#endif
