#include "runtime/gpu/backend/rows_at_pitch.h"

#include <cstring>

#include "runtime/cpu/guest_memory.h"

namespace gpu {

void WriteRowsAtPitch(uint32_t address, uint32_t pitch, const uint8_t* rows, uint32_t row_bytes,
                      uint32_t height) {
  if (height == 0 || row_bytes == 0) return;
  if (pitch == row_bytes) {
    std::memcpy(guest::Host(address), rows, uint64_t{row_bytes} * height);
    return;
  }
  for (uint32_t y = 0; y < height; ++y)
    std::memcpy(guest::Host(address + y * pitch), rows + uint64_t{y} * row_bytes, row_bytes);
}

}  // namespace gpu
