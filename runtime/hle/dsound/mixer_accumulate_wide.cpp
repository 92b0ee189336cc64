// The accumulation eight frames at a time with AVX, for processors that have
// it (the mixer asks at run time). The same operations in the same order as
// the four-frame form, so that every sum is the same bit for bit; no fused
// multiply-add is enabled here, which would round differently.
//
// Everything in this file is compiled for AVX, so nothing here may be an
// inline function the rest of the program could share: only the entry point
// has outside linkage, and it includes no library headers.
#include <immintrin.h>

// From here on, every function is compiled for AVX2.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#endif

#include "runtime/hle/dsound/mixer_accumulate.h"

namespace dsound {

namespace {

#define DSOUND_WIDE inline __attribute__((always_inline))

DSOUND_WIDE __m256 Cubic8(__m256 p0, __m256 p1, __m256 p2, __m256 p3, __m256 x) {
  const __m256 k3 = _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(1.5f), _mm256_sub_ps(p1, p2)),
                                  _mm256_mul_ps(_mm256_set1_ps(0.5f), _mm256_sub_ps(p3, p0)));
  __m256 k2 = _mm256_sub_ps(p0, _mm256_mul_ps(_mm256_set1_ps(2.5f), p1));
  k2 = _mm256_add_ps(k2, _mm256_mul_ps(_mm256_set1_ps(2.0f), p2));
  k2 = _mm256_sub_ps(k2, _mm256_mul_ps(_mm256_set1_ps(0.5f), p3));
  const __m256 k1 = _mm256_mul_ps(_mm256_set1_ps(0.5f), _mm256_sub_ps(p2, p0));
  __m256 r = _mm256_add_ps(_mm256_mul_ps(k3, x), k2);
  r = _mm256_add_ps(_mm256_mul_ps(r, x), k1);
  return _mm256_add_ps(_mm256_mul_ps(r, x), p1);
}

// Frames t .. t + 7 start at eight consecutive source frames.
DSOUND_WIDE bool InStep8(const Taps& run, uint32_t t) {
  const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(run.first + t));
  const __m256i want =
      _mm256_add_epi32(_mm256_set1_epi32(run.first[t]), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  return _mm256_movemask_epi8(_mm256_cmpeq_epi32(first, want)) == -1;
}

template <bool kFromSpan>
DSOUND_WIDE __m256 CubicAt8(const Taps& run, int channel, uint32_t t, bool in_step, __m256 x) {
  if constexpr (kFromSpan) {
    const float* s = run.span[channel];
    if (in_step) {
      const float* f = s + run.first[t];
      return Cubic8(_mm256_loadu_ps(f), _mm256_loadu_ps(f + 1), _mm256_loadu_ps(f + 2),
                    _mm256_loadu_ps(f + 3), x);
    }
    // Each frame's four samples lie side by side: two four-frame transposes.
    __m128 a0 = _mm_loadu_ps(s + run.first[t]), a1 = _mm_loadu_ps(s + run.first[t + 1]);
    __m128 a2 = _mm_loadu_ps(s + run.first[t + 2]), a3 = _mm_loadu_ps(s + run.first[t + 3]);
    __m128 b0 = _mm_loadu_ps(s + run.first[t + 4]), b1 = _mm_loadu_ps(s + run.first[t + 5]);
    __m128 b2 = _mm_loadu_ps(s + run.first[t + 6]), b3 = _mm_loadu_ps(s + run.first[t + 7]);
    _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
    _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
    return Cubic8(_mm256_set_m128(b0, a0), _mm256_set_m128(b1, a1), _mm256_set_m128(b2, a2),
                  _mm256_set_m128(b3, a3), x);
  } else {
    const auto& taps = run.taps[channel];
    return Cubic8(_mm256_loadu_ps(taps[0] + t), _mm256_loadu_ps(taps[1] + t),
                  _mm256_loadu_ps(taps[2] + t), _mm256_loadu_ps(taps[3] + t), x);
  }
}

template <bool kFromSpan, bool kStereo>
uint32_t Accumulate8(const Taps& run, const float levels[2][2], float* out) {
  const __m256 l00 = _mm256_set1_ps(levels[0][0]), l01 = _mm256_set1_ps(levels[0][1]);
  const __m256 l10 = _mm256_set1_ps(levels[1][0]), l11 = _mm256_set1_ps(levels[1][1]);
  uint32_t t = 0;
  for (; t + 8 <= run.count; t += 8) {
    const __m256 x = _mm256_loadu_ps(run.fraction + t);
    const bool in_step = kFromSpan && InStep8(run, t);
    const __m256 c0 = CubicAt8<kFromSpan>(run, 0, t, in_step, x);
    const __m256 c1 = kStereo ? CubicAt8<kFromSpan>(run, 1, t, in_step, x) : c0;
    const __m256 left = _mm256_add_ps(_mm256_mul_ps(c0, l00), _mm256_mul_ps(c1, l10));
    const __m256 right = _mm256_add_ps(_mm256_mul_ps(c0, l01), _mm256_mul_ps(c1, l11));
    // Interleaved: frames t..t+3 from the low halves, t+4..t+7 from the high.
    const __m256 lo = _mm256_unpacklo_ps(left, right), hi = _mm256_unpackhi_ps(left, right);
    float* o = out + 2 * t;
    const __m256 first = _mm256_permute2f128_ps(lo, hi, 0x20);
    const __m256 second = _mm256_permute2f128_ps(lo, hi, 0x31);
    _mm256_storeu_ps(o, _mm256_add_ps(_mm256_loadu_ps(o), first));
    _mm256_storeu_ps(o + 8, _mm256_add_ps(_mm256_loadu_ps(o + 8), second));
  }
  return t;
}

}  // namespace

uint32_t AccumulateWide(const Taps& run, bool from_span, bool stereo, const float levels[2][2],
                        float* out) {
  uint32_t done;
  if (from_span) {
    done = stereo ? Accumulate8<true, true>(run, levels, out)
                  : Accumulate8<true, false>(run, levels, out);
  } else {
    done = stereo ? Accumulate8<false, true>(run, levels, out)
                  : Accumulate8<false, false>(run, levels, out);
  }
  _mm256_zeroupper();
  return done;
}

}  // namespace dsound

#if defined(__clang__)
#pragma clang attribute pop
#endif
