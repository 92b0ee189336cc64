// Escapes of the panel's texts: a backslash with c or C and six hex digits
// sets the colour; a backslash with any other character drops both. Neither
// takes a column.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_memory.h"

namespace game::primitives {

constexpr uint32_t kDroppedEscapeBytes = 2, kColourEscapeBytes = 8;

inline bool IsColourEscape(uint32_t p) {
  const uint8_t kind = guest::Read8(p + 1);
  return kind == 'c' || kind == 'C';
}

// The bytes of the escape whose backslash is at `p`, or 0 when the text ends
// inside it: nothing past the text's end is read.
inline uint32_t EscapeBytes(uint32_t p) {
  if (guest::Read8(p + 1) == 0) return 0;
  if (!IsColourEscape(p)) return kDroppedEscapeBytes;
  for (uint32_t i = 2; i < kColourEscapeBytes; ++i) {
    if (guest::Read8(p + i) == 0) return 0;
  }
  return kColourEscapeBytes;
}

}  // namespace game::primitives
