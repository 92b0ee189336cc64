// The angle tables: sines of angle units (65536 per turn) and arctangents in
// angle units, both built once at start-up in GameHeap blocks.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_memory.h"

namespace angles {

constexpr uint32_t kSineTablePointer = 0x9C1258;  // 16384 floats, four angle units each
constexpr uint32_t kAtanTablePointer = 0x9C125C;  // 2049 u16 angles for ratios 0..1
constexpr uint32_t kAtanEntries = 2049;
constexpr uint32_t kEighthTurn = 0x2000;

// The table rounds an angle to the nearest of its entries.
inline float Sine(uint32_t angle) {
  return guest::ReadF32(guest::Read32(kSineTablePointer) + ((angle + 2) & 0xFFFC));
}
inline float Cosine(uint32_t angle) {
  return guest::ReadF32(guest::Read32(kSineTablePointer) + ((angle + 0x4002) & 0xFFFC));
}

}  // namespace angles
