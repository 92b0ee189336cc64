// Reading the ActorRecord fields the character code tests; the fields
// themselves are named once, in game/actors/actor_record.h.
#pragma once

#include <cstdint>

#include "game/actors/actor_record.h"
#include "runtime/cpu/guest_memory.h"

namespace game::script::character {

using namespace game::actors;

// The input word of the control record at kActorControl.
constexpr uint32_t kControlInput = 0x14;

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
