// Guest vertex elements converted to four floats, for the data a host input
// assembler cannot read as it lies.
#pragma once

#include <cstdint>

namespace gpu {

// Bytes ConvertElement reads for guest data type `type` (0 for none).
uint32_t ConvertedBytes(uint32_t type);

// Converts one element of guest data type `type` at `source` into `out`
// ({0, 0, 0, 1} for what the type does not give).
void ConvertElement(uint32_t type, const uint8_t* source, float out[4]);

}  // namespace gpu
