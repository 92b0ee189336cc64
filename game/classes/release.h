// The class registry's release of one holder of an instance (lights, camera
// views and their position objects use it): the holder's count goes down, and
// at the last holder (count 0, or already 0xFFFF) the instance is released
// and deleted through its slots 2 and 3.
#pragma once

#include <cstdint>

#include "game/classes/class_registry.h"
#include "runtime/cpu/guest_call.h"

namespace game::classes {

constexpr uint32_t kReferenceWord = 4;  // u16: holders beyond the first, 0xFFFF released

inline void ReleaseHolder(X86Context& ctx, uint32_t object) {
  if (object == 0) return;
  const uint16_t count = guest::Read16(object + kReferenceWord);
  if (count != 0 && count != 0xFFFF) {
    guest::Write16(object + kReferenceWord, count - 1);
    return;
  }
  guest::Write16(object + kReferenceWord, 0xFFFF);
  const Descriptor d{guest::Read32(object)};
  guest::CallAddress(ctx, d.slot(kRelease), {object});
  guest::CallAddress(ctx, d.slot(kDelete), {object});
}

}  // namespace game::classes
