// The command input matcher: per command a small program of u16 steps run
// against the fighter's input words once per frame; an emitted command goes
// into the fighter's 16-entry queue.
//
// Matcher entry (10 bytes, 64 of them at ActorRecord +1288): +0 i16 step
// position, +2 i16 repeat counter, +4 u16 bound move (bit 12: only while the
// queue is empty), +6 i16 time window (8.8, -1 none), +8 i16 queue threshold.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace game::actors {

constexpr uint32_t kMatcherEntries = 64, kMatcherEntrySize = 10;
constexpr uint32_t kEntryPosition = 0, kEntryCounter = 2, kEntryMove = 4, kEntryWindow = 6,
                   kEntryThreshold = 8;
constexpr uint32_t kQueueLength = 16;

}  // namespace game::actors

GUEST_DECLARE(0003F450);  // matcher pass (actor)
GUEST_DECLARE(0003F340);  // command reset (actor)
GUEST_DECLARE(0003F310);  // entry table reset (table)
GUEST_DECLARE(0003F390);  // install the command list (actor, list)
GUEST_DECLARE(0003F3A0);  // queue printout (actor)
GUEST_DECLARE(0003F9A0);  // control script start (actor) -> control record
GUEST_DECLARE(0003FA30);  // raw input word (actor)
