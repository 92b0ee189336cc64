#include "runtime/hle/dsound/mixer_accumulate.h"

#include <xmmintrin.h>

namespace dsound {

namespace {

__m128 Cubic(__m128 p0, __m128 p1, __m128 p2, __m128 p3, __m128 x) {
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

// The cubic of four frames of one channel, t .. t + 3.
__m128 CubicAt(const Taps& run, bool from_span, int channel, uint32_t t, __m128 x) {
  if (from_span) {
    // Each frame's four samples lie side by side; a transpose turns four
    // frames' quadruples into the four sample vectors.
    const float* s = run.span[channel];
    __m128 p0 = _mm_loadu_ps(s + run.first[t]);
    __m128 p1 = _mm_loadu_ps(s + run.first[t + 1]);
    __m128 p2 = _mm_loadu_ps(s + run.first[t + 2]);
    __m128 p3 = _mm_loadu_ps(s + run.first[t + 3]);
    _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
    return Cubic(p0, p1, p2, p3, x);
  }
  const auto& taps = run.taps[channel];
  return Cubic(_mm_load_ps(taps[0] + t), _mm_load_ps(taps[1] + t), _mm_load_ps(taps[2] + t),
               _mm_load_ps(taps[3] + t), x);
}

float CubicOne(const Taps& run, bool from_span, int channel, uint32_t t) {
  float p[4];
  for (int k = 0; k < 4; ++k)
    p[k] = from_span ? run.span[channel][run.first[t] + k] : run.taps[channel][k][t];
  return CatmullRom(p[0], p[1], p[2], p[3], run.fraction[t]);
}

}  // namespace

void Accumulate(const Taps& run, bool from_span, bool stereo, const float levels[2][2],
                float* out) {
  const __m128 l00 = _mm_set1_ps(levels[0][0]), l01 = _mm_set1_ps(levels[0][1]);
  const __m128 l10 = _mm_set1_ps(levels[1][0]), l11 = _mm_set1_ps(levels[1][1]);
  uint32_t t = 0;
  for (; t + 4 <= run.count; t += 4) {
    const __m128 x = _mm_load_ps(run.fraction + t);
    const __m128 c0 = CubicAt(run, from_span, 0, t, x);
    const __m128 c1 = stereo ? CubicAt(run, from_span, 1, t, x) : c0;
    const __m128 left = _mm_add_ps(_mm_mul_ps(c0, l00), _mm_mul_ps(c1, l10));
    const __m128 right = _mm_add_ps(_mm_mul_ps(c0, l01), _mm_mul_ps(c1, l11));
    float* o = out + 2 * t;
    _mm_storeu_ps(o, _mm_add_ps(_mm_loadu_ps(o), _mm_unpacklo_ps(left, right)));
    _mm_storeu_ps(o + 4, _mm_add_ps(_mm_loadu_ps(o + 4), _mm_unpackhi_ps(left, right)));
  }
  for (; t < run.count; ++t) {
    const float c0 = CubicOne(run, from_span, 0, t);
    const float c1 = stereo ? CubicOne(run, from_span, 1, t) : c0;
    out[2 * t] += c0 * levels[0][0] + c1 * levels[1][0];
    out[2 * t + 1] += c0 * levels[0][1] + c1 * levels[1][1];
  }
}

}  // namespace dsound
