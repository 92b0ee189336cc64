// Whole rows of guest texels as host texels (blue, green, red, alpha), one
// call per row: the decoder gathers a row of texels in guest order, then
// converts it here. The common formats convert eight or four texels at a
// time with SSE2; the others run the one-texel converter along the row.
// Internal to the texture decoder.
#pragma once

#include <cstdint>

namespace gpu::texel {

// Converts `count` texels at `in` (the format's bytes per texel apart) into
// `count` 4-byte texels at `out`. For 32-bit formats `in` may equal `out`.
using RowConverter = void (*)(const uint8_t* in, uint8_t* out, uint32_t count);

// The row converter of format `code`; null for "A8R8G8B8" and
// "LIN_A8R8G8B8", whose texels are already host texels. Codes without a
// conversion of their own read as "L8", as the one-texel converter does.
RowConverter RowConverterFor(unsigned code);

}  // namespace gpu::texel
