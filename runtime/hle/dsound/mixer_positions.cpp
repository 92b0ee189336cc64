#include "runtime/hle/dsound/mixer_positions.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "runtime/hle/dsound/mixer_accumulate.h"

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

// Two positions' whole parts and fractions. Subtracting the whole part is
// exact, so the float conversion alone rounds, as it does one at a time.
inline void SplitTwo(__m128d q, __m128i base, int32_t* first, float* fraction) {
  const __m128i whole = _mm_cvttpd_epi32(q);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(first), _mm_sub_epi32(whole, base));
  _mm_storel_pi(reinterpret_cast<__m64*>(fraction),
                _mm_cvtpd_ps(_mm_sub_pd(q, _mm_cvtepi32_pd(whole))));
}

inline void SplitOne(double q, int64_t base, int32_t* first, float* fraction) {
  const int64_t whole = static_cast<int64_t>(q);
  *first = static_cast<int32_t>(whole - base);
  *fraction = static_cast<float>(q - static_cast<double>(whole));
}

}  // namespace

uint32_t RunPositions(double p, double step, uint32_t most, int64_t last, int64_t base,
                      int32_t* first, float* fraction, double& next) {
  const double bound = static_cast<double>(last + 1);  // positions below it are in the run
  const __m128i b = _mm_set1_epi32(static_cast<int32_t>(base));
  if (SumIsExact(p, step, most)) {
    // The c-th position is p + c x step exactly, so the run's length follows
    // from a division, settled by testing the positions at its end.
    auto at = [&](uint32_t c) { return p + static_cast<double>(c) * step; };
    uint32_t count = most;
    if (step > 0) {
      const double estimate = std::ceil((bound - p) / step);
      count = static_cast<uint32_t>(std::clamp(estimate, 0.0, static_cast<double>(most)));
    } else if (!(p < bound)) {
      count = 0;
    }
    while (count > 0 && at(count - 1) >= bound) --count;
    while (count < most && at(count) < bound) ++count;
    if (step == std::floor(step) && step < 65536.0) {
      // A whole step keeps the fraction and moves the whole part by step.
      const int32_t k = static_cast<int32_t>(step);
      const float rest = static_cast<float>(p - static_cast<double>(static_cast<int64_t>(p)));
      const int32_t offset = static_cast<int32_t>(static_cast<int64_t>(p) - base);
      const __m128i step4 = _mm_set1_epi32(4 * k);
      __m128i whole = _mm_add_epi32(_mm_set1_epi32(offset), _mm_setr_epi32(0, k, 2 * k, 3 * k));
      uint32_t c = 0;
      for (; c + 4 <= count; c += 4, whole = _mm_add_epi32(whole, step4)) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(first + c), whole);
        _mm_storeu_ps(fraction + c, _mm_set1_ps(rest));
      }
      for (; c < count; ++c) {
        first[c] = offset + static_cast<int32_t>(c) * k;
        fraction[c] = rest;
      }
      next = at(count);
      return count;
    }
    const __m128d s = _mm_set1_pd(step), four = _mm_set1_pd(4.0), start = _mm_set1_pd(p);
    __m128d c01 = _mm_setr_pd(0.0, 1.0), c23 = _mm_setr_pd(2.0, 3.0);
    uint32_t c = 0;
    for (; c + 4 <= count; c += 4) {
      SplitTwo(_mm_add_pd(start, _mm_mul_pd(c01, s)), b, first + c, fraction + c);
      SplitTwo(_mm_add_pd(start, _mm_mul_pd(c23, s)), b, first + c + 2, fraction + c + 2);
      c01 = _mm_add_pd(c01, four);
      c23 = _mm_add_pd(c23, four);
    }
    for (; c < count; ++c) SplitOne(at(c), base, first + c, fraction + c);
    next = at(count);
    return count;
  }
  double positions[kChunkFrames + 1];
  const uint32_t n = std::min(most, kChunkFrames);
  double q = p;
  for (uint32_t c = 0; c <= n; ++c, q += step) positions[c] = q;
  const uint32_t count =
      static_cast<uint32_t>(std::lower_bound(positions, positions + n, bound) - positions);
  uint32_t c = 0;
  for (; c + 2 <= count; c += 2) SplitTwo(_mm_loadu_pd(positions + c), b, first + c, fraction + c);
  for (; c < count; ++c) SplitOne(positions[c], base, first + c, fraction + c);
  next = positions[count];
  return count;
}

}  // namespace dsound
