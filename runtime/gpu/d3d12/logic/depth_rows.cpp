/*
 * Computes the row layout of a depth readback and copies the rows into guest memory with it.
 */
#include "runtime/gpu/d3d12/logic/depth_rows.h"

#include "runtime/gpu/backend/guest_depth.h"
#include "runtime/gpu/backend/rows_at_pitch.h"

namespace gpu::d3d12 {

DepthRows DepthRowsOf(uint32_t guest_format, uint32_t pitch, uint32_t width, uint32_t height) {
  DepthRows rows;
  const uint32_t bytes = GuestDepthBytes(guest_format);
  const uint64_t row_bytes = uint64_t{width} * bytes;
  // Returning the default layout leaves pixel_bytes at 0, which usable() reports as false.
  if (bytes == 0 || width == 0 || height == 0 || row_bytes > pitch) return rows;
  rows.pixel_bytes = bytes;
  rows.row_bytes = static_cast<uint32_t>(row_bytes);
  // Rounds up to whole words: five 16-bit pixels are 10 bytes, so 3 words, of which CopyDepthRows
  // copies only the 10 bytes.
  rows.words_per_row = static_cast<uint32_t>((row_bytes + 3) / 4);
  rows.pitch = pitch;
  rows.height = height;
  return rows;
}

void CopyDepthRows(const DepthRows& rows, const uint8_t* words, uint8_t* guest) {
  CopyRowsAtPitch(guest, rows.pitch, words, size_t{rows.words_per_row} * 4, rows.row_bytes,
                  rows.height);
}

}  // namespace gpu::d3d12
