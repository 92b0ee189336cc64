// EffectTrail: a task that follows one point fixed to a model node and lays a
// line of data-driven effects (emitters or single particles) behind it, one
// spacing apart along the point's smoothed path, optionally carrying a head
// emitter whose attachment rides on the point. It draws nothing itself.
#pragma once

#include <cstdint>
#include "runtime/cpu/guest_function.h"

namespace game::effects::node_trail {

// The record (100 bytes of task data).
constexpr uint32_t kFlags = 0, kState = 4, kOwner = 8, kEventTarget = 12, kOwnerModel = 16,
                   kMatrix = 20, kLocal = 24, kCurrent = 36, kPrevious = 48, kLastPlaced = 60,
                   kSubSteps = 72, kSpacing = 76, kGroup = 80, kBank = 82, kTemplate = 84,
                   kWarmUp = 86, kFramesLeft = 88, kEventCode = 90, kHeadEmitter = 92,
                   kHeadAttachment = 96;
constexpr uint32_t kRecordSize = 100;

// Flag bits of this kind (besides the shared no-owner-check and owner-flag
// check bits).
constexpr uint32_t kPlaceParticles = 0x10000, kHasHead = 0x40000;

constexpr uint32_t kDefaultSubSteps = 8;
constexpr uint32_t kHandler = 0xA7DB0;

}  // namespace game::effects::node_trail

GUEST_DECLARE(000A82B0);  // (owner, group, bank, template index) -> the trail, or 0
GUEST_DECLARE(000A6F90);  // esi = trail: the trail step
