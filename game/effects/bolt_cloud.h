// BoltCloud: jagged lightning bolts thrown in bursts from a point, each aimed
// inside a cone around the cloud's direction, growing a few zigzag points a
// frame, forking into thinner branches, then fading and going back to their
// pools.
#pragma once

#include <cstdint>

namespace game::effects::bolt_cloud {

// The record (144 bytes of pooled task data).
constexpr uint32_t kFlags = 0, kBoltList = 4, kTextureHolder = 16, kTextureIndex = 20, kUBase = 24,
                   kEntry = 32, kOwner = 36, kEventTarget = 40, kStopEvent = 42, kParameters = 44,
                   kPositionMatrix = 64, kDirectionMatrix = 68, kOffset = 72, kLocalDirection = 84,
                   kPoint = 96, kDirection = 108, kLeastCone = 120, kMostCone = 124, kZigzag = 128,
                   kBursts = 132, kPeriod = 134, kTimer = 136, kFadeFrames = 138,
                   kBoltsABurst = 140;
constexpr uint32_t kRecordSize = 144;

// A bolt parameter block (the cloud's +44, a bolt's +84).
constexpr uint32_t kPointCount = 0, kMostANewFrame = 4, kHalfWidth = 8, kSegmentLength = 12,
                   kForkChance = 16;

// Flag bits of this kind.
constexpr uint32_t kStarted = 0x10000, kFollowPosition = 0x20000, kKeepFirstPoint = 0x80000,
                   kFollowDirection = 0x100000, kUpFirst = 0x400000, kStopped = 0x800000;

// CloudBolt: the data after a pool block's link word.
constexpr uint32_t kBoltState = 0, kNode = 4, kCloud = 16, kParent = 20, kPointList = 24,
                   kFrame = 36, kOwnParameters = 84, kPoints = 84, kPlaced = 86, kMostANew = 88,
                   kBoltHalfWidth = 92, kBoltSegment = 96, kBoltFork = 100, kAlpha = 104,
                   kFadeStep = 108;
constexpr uint32_t kBoltBytes = 112;
// BoltPoint: a list node, then the position.
constexpr uint32_t kPointPosition = 12;

// Bolt states.
constexpr uint32_t kNew = 0, kGrowing = 1, kFading = 240;

constexpr uint32_t kPool = 0x9BFA00, kBoltPool = 0x9BF9FC, kPointPool = 0x9BF9C8;
constexpr uint32_t kHandler = 0xAAED0, kDrawHandler = 0xAA8C0, kRelease = 0xA8E00;
constexpr uint32_t kEntryId = 0xA074, kEntryList = 10, kReleaseTag = 116;

// Game-image floats.
constexpr uint32_t kRandomScale = 0x140B78, kAngleScale = 0x1419E0, kAngleRange = 0x144734,
                   kAngleOffset = 0x147BD8, kBranchShrink = 0x140AAC, kForkDecay = 0x1447B4;

}  // namespace game::effects::bolt_cloud
