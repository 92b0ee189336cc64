// LensFlare: the camera lens flare of a bright point in the world. Each frame
// the point is projected; when it is on screen and in front of the camera,
// depth samples at the point and on two rings around it give a visibility,
// and the flare's elements are drawn additively as screen-space quads along
// the line from the light through the screen centre to its mirror image. The
// last element is a square turned towards the light, brightest near the
// centre; the others brighten towards the edge and fade in its margin.
#pragma once

#include <cstdint>
#include "runtime/cpu/guest_function.h"

namespace game::effects::flare {

// The record (64 bytes of task data from the GameHeap).
constexpr uint32_t kElementList = 8, kTextureHolder = 20, kEntry = 24, kElements = 28, kCount = 32,
                   kSource = 36, kScreen = 48, kRadius = 60;
constexpr uint32_t kRecordSize = 64;

// Flag bits.
constexpr uint32_t kListens = 0x80, kHidden = 0x10000, kStoredPosition = 0x60000,
                   kMatrixSource = 0x80000;

// FlareElement: a list node {data word, next, previous} and its fields.
constexpr uint32_t kElementRecord = 12, kElementTexture = 16, kElementTextureIndex = 80,
                   kElementSize = 82, kElementPosition = 84, kElementColour = 88;
constexpr uint32_t kElementBytes = 92;

constexpr uint32_t kEntryId = 0xA073, kReleaseTag = 10;
constexpr uint32_t kStateHandler = 0xA0FB0, kDrawHandler = 0xA7380, kRelease = 0xA1540;
constexpr uint32_t kDrawColour = 0x9A7450;  // ARGB of the quad being drawn
constexpr uint32_t kVertexStride = 24;

// Game-image constants.
constexpr uint32_t kSlant = 0x142B2C, kMargin = 0x1446F0, kEdgeFall = 0x141AAC,
                   kWeightFloor = 0x1447C0, kDepthScale = 0x1488A8, kSampleLoss = 0x148E90;

// Depth units a sample may lie in front of the light before it hides it.
constexpr int32_t kOccluderGap = 1000;

}  // namespace game::effects::flare

GUEST_DECLARE(000A80D0);  // (texture holder, flags, element count) -> the record, or 0
GUEST_DECLARE(000A43A0);  // (source, view), eax = record -> x87 visibility
GUEST_DECLARE(000A1080);  // the render set-up
GUEST_DECLARE(000A11C0);  // (element), esi = centre: an axis-aligned quad
GUEST_DECLARE(000A12E0);  // (element, angle), esi = centre: a quad turned by the angle
