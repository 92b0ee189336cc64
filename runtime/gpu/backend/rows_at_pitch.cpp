/*
 * Moves surface rows between pitches; the guest writer only resolves the host address and passes
 * its packed rows on with a source pitch equal to the row length.
 */
#include "runtime/gpu/backend/rows_at_pitch.h"

#include <cstring>

#include "runtime/cpu/guest_memory.h"

namespace gpu {

void CopyRowsAtPitch(uint8_t* dest, size_t dest_pitch, const uint8_t* source, size_t source_pitch,
                     size_t row_bytes, uint32_t height) {
  if (height == 0 || row_bytes == 0) return;
  // With 640-byte rows at pitch 640 on both sides there are no gaps, so one copy suffices.
  if (dest_pitch == row_bytes && source_pitch == row_bytes) {
    std::memcpy(dest, source, row_bytes * height);
    return;
  }
  for (uint32_t y = 0; y < height; ++y)
    std::memcpy(dest + y * dest_pitch, source + y * source_pitch, row_bytes);
}

void WriteRowsAtPitch(uint32_t address, uint32_t pitch, const uint8_t* rows, uint32_t row_bytes,
                      uint32_t height) {
  CopyRowsAtPitch(guest::Host(address), pitch, rows, row_bytes, row_bytes, height);
}

}  // namespace gpu
