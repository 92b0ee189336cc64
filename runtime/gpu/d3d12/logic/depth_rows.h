// Reading a depth target back into the guest's depth surface: the GPU makes
// the guest's words at the guest's size (one 32-bit word a thread), so only
// the guest's bytes come back to the host, and they go into guest memory
// with plain copies.
#pragma once

#include <cstdint>

#include "runtime/gpu/backend/rows_at_pitch.h"

namespace gpu::d3d12 {

// How one depth surface's words are laid out, on the GPU and in guest
// memory.
struct DepthRows {
  // Bytes per guest pixel: 4 for the linear D24S8 (depth << 8 | stencil),
  // 2 for the linear D16; 0 when the surface is not read back (the float
  // formats, swizzled layouts the processor cannot address by rows, a
  // pitch shorter than a row, an empty surface).
  uint32_t pixel_bytes = 0;
  uint32_t row_bytes = 0;      // width × pixel bytes: what one guest row holds
  uint32_t words_per_row = 0;  // the GPU's rows, in whole 32-bit words
  uint32_t pitch = 0;          // the guest's bytes from one row to the next
  uint32_t height = 0;

  bool usable() const { return pixel_bytes != 0; }
  // Bytes of the GPU's words for the whole surface.
  uint64_t word_bytes() const { return uint64_t{words_per_row} * 4 * height; }
  // Guest bytes from the first row's start to the last row's end.
  uint64_t span() const { return RowsSpan(pitch, row_bytes, height); }
};

DepthRows DepthRowsOf(uint32_t guest_format, uint32_t pitch, uint32_t width, uint32_t height);

// Copies the GPU's rows of words (`words`, rows of words_per_row × 4 bytes)
// into the guest surface whose first row is at `guest`: one copy when both
// layouts are the same, else row by row, never touching the bytes past a
// row's end.
void CopyDepthRows(const DepthRows& rows, const uint8_t* words, uint8_t* guest);

// The reduction shader's constants (b0), in the shader's order: the guest
// size, the depth target's size at the render scale, the words a row and
// whether the words hold two 16-bit depths.
struct DepthWordsConstants {
  uint32_t width, height, scaled_width, scaled_height, words_per_row, sixteen;
};
constexpr uint32_t kDepthWordsConstantCount = sizeof(DepthWordsConstants) / 4;
// The shader's threads per group along x and y.
constexpr uint32_t kDepthWordsGroup = 8;

}  // namespace gpu::d3d12
