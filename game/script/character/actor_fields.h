// Reading the ActorRecord fields the character code tests. The fields are
// named by their offsets, as the character code of the actors uses them:
//   +0 flags, +0x20 state word, +0x3C port object (word +0 takes bit 18,
//   word +0x14 holds its input bits), +0x11C side bits, +0x120 state bits,
//   +0x124, +0x128, +0x12C, +0x130, +0x134 flag words, +0x144/+0x146 s16,
//   +0x18C u16 heading, +0x19C angle, +0x1A4/+0x1A8 floats, +0x218..+0x2B0
//   counters and timers, +0x36E u16 input bits.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_memory.h"

namespace game::script::character {

namespace actor {
constexpr uint32_t kFlags = 0, kStateWord = 0x20, kPortObject = 0x3C, kSide = 0x11C, kState = 0x120,
                   kFlagsA = 0x124, kFlagsB = 0x128, kFlagsC = 0x12C, kFlagsD = 0x130,
                   kFlagsE = 0x134, kHeading = 0x18C, kAngle = 0x19C, kNear = 0x1A4,
                   kAcross = 0x1A8, kInput = 0x36E;
constexpr uint32_t kPortInput = 0x14;
}  // namespace actor

inline uint32_t U32(uint32_t record, uint32_t offset) {
  return guest::Read32(record + offset);
}
inline int32_t S32(uint32_t record, uint32_t offset) {
  return static_cast<int32_t>(guest::Read32(record + offset));
}
inline int32_t S16(uint32_t record, uint32_t offset) {
  return static_cast<int16_t>(guest::Read16(record + offset));
}
inline bool Bit(uint32_t record, uint32_t offset, uint32_t bit) {
  return (guest::Read32(record + offset) >> bit & 1) != 0;
}

}  // namespace game::script::character
