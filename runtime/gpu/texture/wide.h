// The texture decoder's AVX2 forms, chosen at run time where the processor
// has AVX2: 16- and 32-bit tiles converted a row of eight texels (or two) a
// register. Each lane is converted exactly as in the SSE2 form. Internal to
// the texture decoder.
#pragma once

#include <cstdint>

namespace gpu::texel {

// Allows the AVX2 forms (the default) or keeps to SSE2, for tests that
// compare the two. Returns whether the processor has AVX2.
bool AllowWide(bool allow);
// True when the AVX2 forms are allowed and the processor has AVX2.
bool UseWide();

// A flat level of whole 4 x 4 tiles of 16- or 32-bit format `code`, its
// width a multiple of 8, straight into host texels; `column` and `row` are
// the byte offsets of each column and row in the source. False, with
// nothing written, when the format has no register converter. Only where
// UseWide().
bool DecodeTilesWide(unsigned code, uint32_t width, uint32_t height, const uint32_t* column,
                     const uint32_t* row, const uint8_t* src, uint8_t* out);

}  // namespace gpu::texel
