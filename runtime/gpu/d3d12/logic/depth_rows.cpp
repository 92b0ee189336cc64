#include "runtime/gpu/d3d12/logic/depth_rows.h"

#include <cstring>

#include "runtime/gpu/backend/guest_depth.h"

namespace gpu::d3d12 {

DepthRows DepthRowsOf(uint32_t guest_format, uint32_t pitch, uint32_t width, uint32_t height) {
  DepthRows rows;
  const uint32_t bytes = GuestDepthBytes(guest_format);
  const uint64_t row_bytes = uint64_t{width} * bytes;
  if (bytes == 0 || width == 0 || height == 0 || row_bytes > pitch) return rows;
  rows.pixel_bytes = bytes;
  rows.row_bytes = static_cast<uint32_t>(row_bytes);
  rows.words_per_row = static_cast<uint32_t>((row_bytes + 3) / 4);
  rows.pitch = pitch;
  rows.height = height;
  return rows;
}

void CopyDepthRows(const DepthRows& rows, const uint8_t* words, uint8_t* guest) {
  const size_t word_row = size_t{rows.words_per_row} * 4;
  if (rows.pitch == rows.row_bytes && word_row == rows.row_bytes) {
    std::memcpy(guest, words, static_cast<size_t>(rows.span()));
    return;
  }
  for (uint32_t y = 0; y < rows.height; ++y)
    std::memcpy(guest + size_t{y} * rows.pitch, words + y * word_row, rows.row_bytes);
}

}  // namespace gpu::d3d12
