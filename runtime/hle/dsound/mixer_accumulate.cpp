/*
 * Mixes one run of resampled frames into an interleaved left/right block. Accumulate turns the
 * source and channel choice into template arguments, after the eight-wide form, if usable, has
 * taken its whole groups. AccumulateAs goes on from the frame where that stopped, four at a time
 * through CubicAt, and CubicOne serves the few left over. The results add to what the block
 * already holds, so each frame must be handled exactly once.
 */
#include "runtime/hle/dsound/mixer_accumulate.h"

#include <emmintrin.h>

namespace dsound {

namespace {

#define DSOUND_INLINE inline __attribute__((always_inline))

// Terms are grouped as in CatmullRom: float addition is not associative, so another grouping could
// change the last bits between a frame done here and one done singly.
DSOUND_INLINE __m128 Cubic(__m128 p0, __m128 p1, __m128 p2, __m128 p3, __m128 x) {
  const __m128 k3 = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(1.5f), _mm_sub_ps(p1, p2)),
                               _mm_mul_ps(_mm_set1_ps(0.5f), _mm_sub_ps(p3, p0)));
  __m128 k2 = _mm_sub_ps(p0, _mm_mul_ps(_mm_set1_ps(2.5f), p1));
  k2 = _mm_add_ps(k2, _mm_mul_ps(_mm_set1_ps(2.0f), p2));
  k2 = _mm_sub_ps(k2, _mm_mul_ps(_mm_set1_ps(0.5f), p3));
  const __m128 k1 = _mm_mul_ps(_mm_set1_ps(0.5f), _mm_sub_ps(p2, p0));
  __m128 r = _mm_add_ps(_mm_mul_ps(k3, x), k2);
  r = _mm_add_ps(_mm_mul_ps(r, x), k1);
  return _mm_add_ps(_mm_mul_ps(r, x), p1);
}

// The cubic of four frames of one channel, t .. t + 3. `in_step` says the
// four frames start at consecutive source frames, so that each of the four
// sample vectors is one load from the span.
template <bool kFromSpan>
DSOUND_INLINE __m128 CubicAt(const Taps& run, int channel, uint32_t t, bool in_step, __m128 x) {
  if constexpr (kFromSpan) {
    const float* s = run.span[channel];
    if (in_step) {
      const float* f = s + run.first[t];
      // Load k holds sample k of all four frames: with first[t] = 7 the loads start at samples 7,
      // 8, 9 and 10.
      return Cubic(_mm_loadu_ps(f), _mm_loadu_ps(f + 1), _mm_loadu_ps(f + 2), _mm_loadu_ps(f + 3),
                   x);
    }
    // Each frame's four samples lie side by side; a transpose turns four
    // frames' quadruples into the four sample vectors.
    __m128 p0 = _mm_loadu_ps(s + run.first[t]);
    __m128 p1 = _mm_loadu_ps(s + run.first[t + 1]);
    __m128 p2 = _mm_loadu_ps(s + run.first[t + 2]);
    __m128 p3 = _mm_loadu_ps(s + run.first[t + 3]);
    _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
    return Cubic(p0, p1, p2, p3, x);
  } else {
    const auto& taps = run.taps[channel];
    // Aligned loads need t to be a multiple of four, which holds because AccumulateWide advances
    // by eights and AccumulateAs by fours from there.
    return Cubic(_mm_load_ps(taps[0] + t), _mm_load_ps(taps[1] + t), _mm_load_ps(taps[2] + t),
                 _mm_load_ps(taps[3] + t), x);
  }
}

// Whether frames t .. t + 3 start at four consecutive source frames.
DSOUND_INLINE bool InStep(const Taps& run, uint32_t t) {
  // Starts 7, 8, 9, 10 match in all sixteen bytes and give 0xFFFF; 7, 7, 8, 9, where a source
  // frame repeats, do not.
  const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run.first + t));
  const __m128i want = _mm_add_epi32(_mm_set1_epi32(run.first[t]), _mm_setr_epi32(0, 1, 2, 3));
  return _mm_movemask_epi8(_mm_cmpeq_epi32(first, want)) == 0xFFFF;
}

template <bool kFromSpan>
float CubicOne(const Taps& run, int channel, uint32_t t) {
  float p[4];
  for (int k = 0; k < 4; ++k)
    p[k] = kFromSpan ? run.span[channel][run.first[t] + k] : run.taps[channel][k][t];
  return CatmullRom(p[0], p[1], p[2], p[3], run.fraction[t]);
}

template <bool kFromSpan, bool kStereo>
void AccumulateAs(const Taps& run, const float levels[2][2], float* out, uint32_t t) {
  const __m128 l00 = _mm_set1_ps(levels[0][0]), l01 = _mm_set1_ps(levels[0][1]);
  const __m128 l10 = _mm_set1_ps(levels[1][0]), l11 = _mm_set1_ps(levels[1][1]);
  for (; t + 4 <= run.count; t += 4) {
    const __m128 x = _mm_load_ps(run.fraction + t);
    const bool in_step = kFromSpan && InStep(run, t);
    const __m128 c0 = CubicAt<kFromSpan>(run, 0, t, in_step, x);
    // A mono voice still uses all four levels: its left is c0 x l00 + c0 x l10.
    const __m128 c1 = kStereo ? CubicAt<kFromSpan>(run, 1, t, in_step, x) : c0;
    const __m128 left = _mm_add_ps(_mm_mul_ps(c0, l00), _mm_mul_ps(c1, l10));
    const __m128 right = _mm_add_ps(_mm_mul_ps(c0, l01), _mm_mul_ps(c1, l11));
    float* o = out + 2 * t;
    // The low unpack gives L0 R0 L1 R1 and the high one L2 R2 L3 R3, the order of out.
    _mm_storeu_ps(o, _mm_add_ps(_mm_loadu_ps(o), _mm_unpacklo_ps(left, right)));
    _mm_storeu_ps(o + 4, _mm_add_ps(_mm_loadu_ps(o + 4), _mm_unpackhi_ps(left, right)));
  }
  for (; t < run.count; ++t) {
    const float c0 = CubicOne<kFromSpan>(run, 0, t);
    const float c1 = kStereo ? CubicOne<kFromSpan>(run, 1, t) : c0;
    out[2 * t] += c0 * levels[0][0] + c1 * levels[1][0];
    out[2 * t + 1] += c0 * levels[0][1] + c1 * levels[1][1];
  }
}

bool g_wide_allowed = true;

bool HasWide() {
  static const bool s_has = __builtin_cpu_supports("avx2");
  return s_has;
}

}  // namespace

bool AllowWideMixing(bool allow) {
  g_wide_allowed = allow;
  return HasWide();
}

void Accumulate(const Taps& run, bool from_span, bool stereo, const float levels[2][2],
                float* out) {
  // Both the frames already done and the next index: with the wide form, a count of 1023 gives
  // 1016 here, then one group of four, then three single frames.
  const uint32_t t =
      g_wide_allowed && HasWide() ? AccumulateWide(run, from_span, stereo, levels, out) : 0;
  if (from_span) {
    return stereo ? AccumulateAs<true, true>(run, levels, out, t)
                  : AccumulateAs<true, false>(run, levels, out, t);
  }
  return stereo ? AccumulateAs<false, true>(run, levels, out, t)
                : AccumulateAs<false, false>(run, levels, out, t);
}

}  // namespace dsound
