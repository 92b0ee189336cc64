// StreakTrail: a glowing camera-facing streak behind points fixed to a node
// of an owner's model, widening from a fraction of its width at the old end
// to the full width at the newest sample, its alpha rising from zero, capped
// by a textured quad at the head. Additive; fades out in place.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace game::effects::streak {

// The record (72 bytes of pooled task data).
constexpr uint32_t kPointList = 8, kTextureHolder = 20, kOwner = 24, kEventTarget = 28,
                   kOwnerModel = 32, kEntry = 36, kPoints = 40, kCap = 44, kPerFrame = 46,
                   kDelay = 48, kLife = 50, kEventCode = 52, kFadeFrames = 56, kFade = 60,
                   kWidth = 64, kStartFraction = 68;
constexpr uint32_t kRecordSize = 72;

// StreakPoint: a list node {data word, next, previous} and the point's
// fields, its ring right after (64 + 12 × cap bytes).
constexpr uint32_t kPointRecord = 12, kPointMatrix = 16, kPointLocal = 20, kPointCurrent = 32,
                   kPointPrevious = 44, kPointRing = 56, kPointFilled = 60, kPointHead = 62;
constexpr uint32_t kPointHeader = 64;
// The list head's data word, which ends a walk.

constexpr uint32_t kOwnedFlags = 9, kLoneFlags = 5;

constexpr uint32_t kPool = 0x9BF9F4;
constexpr uint32_t kStateHandler = 0xA6740, kDrawHandler = 0xA6A50, kRelease = 0xA0E20;
constexpr uint32_t kVertexStride = 24;

}  // namespace game::effects::streak

GUEST_DECLARE(000A2F40);  // edi = point, ebx = record: one frame of its samples
GUEST_DECLARE(000A0CC0);  // (flags): the render set-up
GUEST_DECLARE(000A3190);  // (point, view direction), eax = record: one point's streak
