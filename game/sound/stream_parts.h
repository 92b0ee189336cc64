// What the stream start and the stream service share: field access, the
// objects' methods and the run-time heap.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/sound/music.h"
#include "runtime/cpu/guest_call.h"

namespace game::sound::stream {

// Method slots of the stream and file source objects.
constexpr uint32_t kRelease = 4, kStatusMethod = 12, kProcess = 16, kSeek = 28, kWork = 36;

inline uint32_t Field(uint32_t object, uint32_t offset) {
  return guest::Read32(object + offset);
}
inline void SetField(uint32_t object, uint32_t offset, uint32_t value) {
  guest::Write32(object + offset, value);
}
inline uint32_t Slot(uint32_t object, uint32_t i) {
  return object + kSlots + kSlotSize * i;
}

// Calls a method of a sound library object through its method table.
inline uint32_t Method(X86Context& ctx, uint32_t object, uint32_t slot,
                       std::initializer_list<uint32_t> args) {
  const uint32_t target = guest::Read32(guest::Read32(object) + slot);
  return guest::CallAddress(ctx, target, args, {}, guest::Convention::kStdcall);
}

}  // namespace game::sound::stream
