// StrandCloud: glowing strands that travel along a chain of model parts of
// an owner, each leaving a spiral of samples around the limb, fading once
// they reach its end. In burst mode every strand starts at once; in stream
// mode they start dead and are started one at a time at a fixed period.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace game::effects::strand_cloud {

// The record (112 bytes of pooled task data).
constexpr uint32_t kFlags = 0, kState = 4, kStrandList = 8, kEntry = 20, kOwner = 24,
                   kEventTarget = 28, kModel = 32, kTextureHolder = 36, kTextureIndex = 40,
                   kUBase = 44, kBlock = 52, kPartMatrices = 56, kPartRadii = 60,
                   kSegmentLengths = 64, kParts = 68, kStrands = 70, kCapacity = 72,
                   kFadeFrames = 74, kPartList = 76, kSpeed = 80, kHalfWidth = 84, kSpacing = 88,
                   kJitter = 92, kAlphaScale = 96, kPeriod = 100, kStreamCounter = 102,
                   kStreamFrames = 104, kDrainEvent = 108;
constexpr uint32_t kRecordSize = 112;

// Flag bits of this kind.
constexpr uint32_t kStreamMode = 0x10000, kDrawAfterModelChange = 0x20000, kSteady = 0x40000;

// CloudStrand: the data after a pool block's link word.
constexpr uint32_t kAlive = 0, kStrandState = 2, kNode = 4, kCloud = 16, kStrandSpeed = 20,
                   kDistance = 24, kSegment = 28, kSampleDistances = 32, kSampleAngles = 36,
                   kSampleRadii = 40, kCarry = 44, kAlpha = 48, kFadeStep = 52,
                   kSampleSegments = 56, kSampleCapacity = 60, kSamplesInUse = 62, kNewest = 64;
constexpr uint32_t kStrandBytes = 68;  // the block, its link word included

// Strand states.
constexpr int32_t kTravelling = 1, kArrived = 2, kFading = 240, kDead = 241;

constexpr uint32_t kPool = 0x9BF9C0, kStrandPool = 0x9BF9DC;
constexpr uint32_t kHandler = 0xAA9C0, kDrawHandler = 0xAADD0, kRelease = 0xAA220;
constexpr uint32_t kReleaseTag = 10;

// The owner's form word and the per-character tables the start reads.
constexpr uint32_t kOwnerForm = 2072;
constexpr uint32_t kScalesA = 0x95F6A0, kScalesB = 0x95F6E8, kPartRadiusTable = 0x95F898;

// Game-image floats.
constexpr uint32_t kRandomScale = 0x140B78, kAngleRange = 0x144734, kAngleOffset = 0x147BD8,
                   kShortSegment = 0x141AA0, kJitterConstant = 0x148E94, kSpiralQ1 = 0x148E98,
                   kSpiralQ2 = 0x1447B4;

// The strand whose list node is `node`.
inline uint32_t StrandOfNode(uint32_t node) {
  return node - kNode;
}

}  // namespace game::effects::strand_cloud

GUEST_DECLARE(000A8E30);  // edi = cloud, esi = k -> x87 length of segment k, cached
