// Words the presentation families take from a bank's script stack before a
// call and drop after it, and the low bytes and halves they pass on.
#pragma once

#include <cstdint>

#include "game/script/family.h"

namespace game::script {

// Stack entry i of the calling bank (0 is the top).
inline uint32_t StackWord(const Command& c, uint32_t i) {
  return guest::Read32(R(c.bank, kStack) + 4 * i);
}
// Drops k entries.
inline void DropWords(const Command& c, uint32_t k) {
  R(c.bank, kStack) = R(c.bank, kStack) + 4 * k;
}

inline uint32_t Low8(uint32_t v) {
  return v & 0xFF;
}
inline uint32_t Low16(uint32_t v) {
  return v & 0xFFFF;
}

}  // namespace game::script
