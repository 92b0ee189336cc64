#include "runtime/hle/dsound/mixer_positions.h"

#include <emmintrin.h>

#include <bit>
#include <cmath>

namespace dsound {

namespace {

// The exponent of the lowest set bit of a finite x > 0.
int LowestBit(double x) {
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  const int biased = static_cast<int>(bits >> 52);
  uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
  if (biased != 0) mantissa |= uint64_t{1} << 52;
  return (biased != 0 ? biased : 1) - 1075 + std::countr_zero(mantissa);
}

// Whether the running sum from p over count steps never rounds: every
// partial sum is a multiple of p's and step's lowest bit, and stays well
// below the magnitude where such multiples stop being doubles.
bool SumIsExact(double p, double step, uint32_t count) {
  if (!(p > 0) || !(step >= 0) || !std::isfinite(p) || !std::isfinite(step)) return false;
  int lowest = LowestBit(p);
  if (step > 0) lowest = std::min(lowest, LowestBit(step));
  const double top = p + static_cast<double>(count) * step;
  return top < std::ldexp(1.0, 52 + lowest);
}

}  // namespace

void RunningPositions(double p, double step, uint32_t count, double* out) {
  if (SumIsExact(p, step, count)) {
    const __m128d base = _mm_set1_pd(p), s = _mm_set1_pd(step), two = _mm_set1_pd(2.0);
    __m128d c = _mm_setr_pd(0.0, 1.0);
    uint32_t k = 0;
    for (; k + 1 <= count; k += 2, c = _mm_add_pd(c, two))
      _mm_storeu_pd(out + k, _mm_add_pd(base, _mm_mul_pd(c, s)));
    if (k == count) out[k] = p + static_cast<double>(k) * step;
    return;
  }
  for (uint32_t k = 0; k <= count; ++k, p += step) out[k] = p;
}

void SplitPositions(const double* pos, uint32_t count, int64_t base, int32_t* first,
                    float* fraction) {
  // Subtracting the whole part is exact, so the float conversion alone
  // rounds, as it does one frame at a time.
  const __m128i b = _mm_set1_epi32(static_cast<int32_t>(base));
  uint32_t c = 0;
  for (; c + 2 <= count; c += 2) {
    const __m128d q = _mm_loadu_pd(pos + c);
    const __m128i whole = _mm_cvttpd_epi32(q);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(first + c), _mm_sub_epi32(whole, b));
    const __m128 rest = _mm_cvtpd_ps(_mm_sub_pd(q, _mm_cvtepi32_pd(whole)));
    _mm_storel_pi(reinterpret_cast<__m64*>(fraction + c), rest);
  }
  for (; c < count; ++c) {
    const int64_t whole = static_cast<int64_t>(pos[c]);
    first[c] = static_cast<int32_t>(whole - base);
    fraction[c] = static_cast<float>(pos[c] - static_cast<double>(whole));
  }
}

}  // namespace dsound
