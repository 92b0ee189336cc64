// LightningTrail: jagged glowing ribbons behind points fixed to nodes of an
// owner's model. Each frame an anchor's path is smoothed into a spline and
// the gap to each spline point is bridged with random strides pushed
// sideways by a random amount, so the trail zig-zags like an arc; drawn as
// an additive camera-facing strip whose alpha rises toward the newest point.
#pragma once

#include <cstdint>
#include "runtime/cpu/guest_function.h"

namespace game::effects::lightning {

// The record (88 bytes of pooled task data).
constexpr uint32_t kStrandList = 8, kTextureHolder = 20, kTextureIndex = 24, kUStart = 28,
                   kOwner = 36, kEventTarget = 40, kOwnerModel = 44, kEntry = 48, kStrands = 52,
                   kPoints = 56, kSteps = 58, kAttachFrames = 60, kLife = 62, kEventCode = 64,
                   kFadeFrames = 68, kFade = 72, kHalfWidth = 76, kStride = 80, kJitter = 84;
constexpr uint32_t kRecordSize = 88;

// LightningStrand: a list node {data word, next, previous}, then the
// strand's fields; its ring of n points follows (64 + 12 n bytes).
constexpr uint32_t kStrandRecord = 12, kStrandMatrix = 16, kStrandLocal = 20, kAnchorNow = 32,
                   kAnchorBefore = 44, kRing = 56, kFilled = 60, kHead = 62;
constexpr uint32_t kStrandHeader = 64;

constexpr uint32_t kPool = 0x9BF9CC;
constexpr uint32_t kStateHandler = 0xA6B40, kDrawHandler = 0xA6EA0, kRelease = 0xA0F90;

// Game-image constants.
constexpr uint32_t kRandomScale = 0x140B78;   // r1
constexpr uint32_t kAzimuthScale = 0x144734;  // a1
constexpr uint32_t kAzimuthBase = 0x147BD8;   // a2
constexpr uint32_t kUScale = 0x148E8C;        // g1
constexpr uint32_t kUStepLimit = 0x1447C0;    // g2
constexpr uint32_t kVertexStride = 24;

}  // namespace game::effects::lightning

// (flags, texture holder, owner, strands, points, steps) -> the record, or 0.
GUEST_DECLARE(000A7C60);
GUEST_DECLARE(000A37A0);  // (strand), esi = record: one frame of the strand's growth
GUEST_DECLARE(000A3E20);  // (strand, view direction), eax = record: the strand's strip
GUEST_DECLARE(000A0E40);  // (record): the render set-up
