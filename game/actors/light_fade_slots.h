// LightFadeSlot: up to four temporary match lights whose colour fades
// between two colours (hit flashes, lights that follow the camera), each
// uploaded by a light entry, stepped every frame by one task of the match.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace game::actors::fade_slots {

// Four consecutive 60-byte slots from +88 of the record (the MatchRecord).
constexpr uint32_t kFirstSlot = 88, kSlotSize = 60, kSlotCount = 4;
constexpr uint32_t kFlags = 0, kWordA = 4, kWordB = 6, kFade = 8, kSpeed = 12, kOffset = 16,
                   kColourA = 28, kColourB = 40, kEntry = 52, kLight = 56;

// Slot flags.
constexpr uint32_t kActive = 0x1, kPingPong = 0x2, kLoop = 0x4, kFinished = 0x20,
                   kFollowsView = 0x40;

// The task's data (12 bytes): state, the creation argument, the record.
constexpr uint32_t kTaskState = 0, kTaskArgument = 4, kTaskRecord = 8;
constexpr uint32_t kTaskPriority = 15, kTaskHandler = 0x4FA30;

// How a slot's light entry is made.
constexpr uint32_t kEntryId = 0x6000, kEntryList = 10, kEntryPriority = 128;
constexpr uint32_t kEntryTagByte = 0x9C3B5A;  // u8
constexpr uint32_t kLightEntryHandler = 0x72700;

inline uint32_t Slot(uint32_t record, uint32_t n) {
  return record + kFirstSlot + kSlotSize * n;
}

}  // namespace game::actors::fade_slots

GUEST_DECLARE(0004F980);  // (record, light, n) -> light slot n made anew, or 0
