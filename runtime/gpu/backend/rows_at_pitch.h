// Rows of a surface copied between two layouts whose rows lie a different
// number of bytes apart: a read-back's rows as the device lays them out
// (tightly packed, or at the device's own row alignment) into a guest
// surface at the guest's pitch.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gpu {

// The bytes from the first row's start to the last row's end of `height`
// rows of `row_bytes` each, one every `pitch` bytes: what a copy of them
// touches, and so the range to check or map; 0 for no rows.
constexpr uint64_t RowsSpan(uint64_t pitch, uint64_t row_bytes, uint32_t height) {
  return height == 0 ? 0 : pitch * (height - 1) + row_bytes;
}

// Copies `height` rows of `row_bytes` each from `source`, one row every
// `source_pitch` bytes, to `dest`, one row every `dest_pitch` bytes: one
// copy when both are packed, else row by row, never touching the bytes
// past a row's end on either side.
void CopyRowsAtPitch(uint8_t* dest, size_t dest_pitch, const uint8_t* source, size_t source_pitch,
                     size_t row_bytes, uint32_t height);

// Writes `height` tightly packed rows of `row_bytes` each from `rows` into
// guest memory from `address` on, one row every `pitch` bytes. The caller
// has checked the guest range.
void WriteRowsAtPitch(uint32_t address, uint32_t pitch, const uint8_t* rows, uint32_t row_bytes,
                      uint32_t height);

}  // namespace gpu
