// Byte-wise compares and lengths of 0-terminated guest strings, as the
// game's own loops do them. One side of every compare is a string whose
// terminator is known to be there (checked when it was loaded), which ends
// the loop.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_memory.h"

namespace game::resources {

inline bool SameText(uint32_t a, uint32_t b) {
  for (;; ++a, ++b) {
    const uint8_t c = guest::Read8(a);
    if (c != guest::Read8(b)) return false;
    if (c == 0) return true;
  }
}

// The length of the string at `at`, or `limit` when none of its first
// `limit` bytes is the terminator.
inline uint32_t TextLength(uint32_t at, uint32_t limit) {
  uint32_t n = 0;
  while (n < limit && guest::Read8(at + n) != 0) ++n;
  return n;
}

}  // namespace game::resources
