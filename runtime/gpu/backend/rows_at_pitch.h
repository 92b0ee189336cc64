// Tightly packed rows, as a read-back brings them from the device, written
// into a guest surface whose rows lie `pitch` bytes apart.
#pragma once

#include <cstdint>

namespace gpu {

// Writes `height` rows of `row_bytes` each from `rows` into guest memory
// from `address` on, one row every `pitch` bytes (one copy when the pitch
// is the row's size). The caller has checked the guest range.
void WriteRowsAtPitch(uint32_t address, uint32_t pitch, const uint8_t* rows, uint32_t row_bytes,
                      uint32_t height);

}  // namespace gpu
