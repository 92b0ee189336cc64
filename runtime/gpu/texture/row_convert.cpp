/*
 * Picks, for a format code, a function that turns one row of guest texels into 4-byte host texels.
 * RowConverterFor tries the SSE2 kernels first and falls back to looping the one-texel converter.
 * The kernel rows convert whole registers and hand the remainder to Tail, so neither reads nor
 * writes pass the end of the row. No state is kept, so a returned pointer serves any number of
 * rows of that format.
 */
#include "runtime/gpu/texture/row_convert.h"

#include <emmintrin.h>

#include <cstring>

#include "runtime/gpu/formats/format_table.h"
#include "runtime/gpu/texture/texel_convert.h"
#include "runtime/gpu/texture/texel_kernels.h"

namespace gpu::texel {

namespace {

template <class Convert, unsigned Bytes>
void ScalarRow(const uint8_t* in, uint8_t* out, uint32_t count) {
  // The converter arrives only as a type, a captureless lambda that C++20 can default-construct,
  // so the row function stays a plain function pointer.
  const Convert convert{};
  for (uint32_t i = 0; i < count; ++i) convert(in + i * Bytes, out + 4 * i);
}

template <unsigned Bytes>
RowConverter ScalarRowFor(unsigned code) {
  RowConverter row = nullptr;
  // The switch over formats runs once here, not per texel.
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
  // Only the real texels are copied out, which drops the padding's results. The callers' loops
  // keep count below Texels, so both buffers are large enough.
  std::memcpy(out, padded_out, 4 * count);
}

template <class K>
void Row16(const uint8_t* in, uint8_t* out, uint32_t count) {
  auto kernel = [](const uint8_t* i8, uint8_t* o8) {
    __m128i first4, last4;
    K::Convert(_mm_loadu_si128(reinterpret_cast<const __m128i*>(i8)), first4, last4);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o8), first4);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o8 + 16), last4);
  };
  uint32_t i = 0;
  for (; i + 8 <= count; i += 8) kernel(in + 2 * i, out + 4 * i);
  // For 19 texels the loop stops at i = 16 and the tail converts 3.
  Tail<2, 8>(kernel, in + 2 * i, out + 4 * i, count - i);
}

template <class K>
void Row32(const uint8_t* in, uint8_t* out, uint32_t count) {
  auto kernel = [](const uint8_t* i8, uint8_t* o8) {
    // The load completes before the store to the same offsets, so in may equal out.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o8),
                     K::Convert(_mm_loadu_si128(reinterpret_cast<const __m128i*>(i8))));
  };
  uint32_t i = 0;
  for (; i + 4 <= count; i += 4) kernel(in + 4 * i, out + 4 * i);
  Tail<4, 4>(kernel, in + 4 * i, out + 4 * i, count - i);
}

template <class K>
void Row8(const uint8_t* in, uint8_t* out, uint32_t count) {
  auto kernel = [](const uint8_t* i8, uint8_t* o8) {
    __m128i texels[4];
    K::Convert(_mm_loadu_si128(reinterpret_cast<const __m128i*>(i8)), texels);
    for (int k = 0; k < 4; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(o8) + k, texels[k]);
  };
  uint32_t i = 0;
  for (; i + 16 <= count; i += 16) kernel(in + i, out + 4 * i);
  Tail<1, 16>(kernel, in + i, out + 4 * i, count - i);
}

template <class K>
RowConverter RowOf(const K&) {
  if constexpr (K::kBytes == 2)
    return &Row16<K>;
  else if constexpr (K::kBytes == 4)
    return &Row32<K>;
  else
    return &Row8<K>;
}

}  // namespace

RowConverter RowConverterFor(unsigned code) {
  if (code == kFormatA8R8G8B8 || code == kFormatLinA8R8G8B8) return nullptr;
  RowConverter row = nullptr;
  if (WithKernel(code, [&](auto kernel) { row = RowOf(kernel); })) return row;
  // Every other code, with the bytes per texel its record gives.
  switch (Format(code).bits) {
    case 8:
      return ScalarRowFor<1>(code);
    case 16:
      return ScalarRowFor<2>(code);
    // Any width other than 8 or 16 bits steps four bytes per texel.
    default:
      return ScalarRowFor<4>(code);
  }
}

}  // namespace gpu::texel
