// The animated front-end element: creator, task handler, draw dispatcher and
// track player, and the few reads they share.
#pragma once

#include <cstdint>

#include "game/frontend/ui_anim_task.h"
#include "game/overlay/overlay.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"

namespace frontend::ui_anim {

inline uint32_t Get(uint32_t task, uint32_t field) {
  return guest::Read32(task + field);
}
inline void Set(uint32_t task, uint32_t field, uint32_t value) {
  guest::Write32(task + field, value);
}
inline void SetBits(uint32_t task, uint32_t field, uint32_t bits) {
  Set(task, field, Get(task, field) | bits);
}
inline void ClearBits(uint32_t task, uint32_t field, uint32_t bits) {
  Set(task, field, Get(task, field) & ~bits);
}
// Points the task at a track: running, cursor and start at `track`, no wait.
inline void Restart(uint32_t task, uint32_t track) {
  ClearBits(task, field::kFlags, flag::kTrackStopped);
  Set(task, field::kTrackStart, track);
  Set(task, field::kTrackCursor, track);
  Set(task, field::kWait, 0);
}

// The image's zero that frame counts and the spin floats are compared with,
// as the guest's fld loads it.
inline double UnsetConstant() {
  return guest::ReadF32(game::overlay::kZero);
}

}  // namespace frontend::ui_anim

GUEST_DECLARE(0008AEB0);  // (descriptor, environment, slot, head flag) -> task or 0
GUEST_DECLARE(0008AC80);  // (task, message) -> 1 when the message was taken
GUEST_DECLARE(00089680);  // task in esi: draws the element
GUEST_DECLARE(00089910);  // (task): one frame of the track walk and the channels
