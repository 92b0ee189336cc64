// GlowRibbon: a smooth, untextured, additive ribbon behind one point fixed
// to a model node, with a rounded cap at its newest end. Each frame the
// point's path is smoothed into spline points kept in a ring; the ribbon
// faces the camera (or a fixed up direction) and its alpha rises from the
// oldest point to the newest. Two looks: a core colour along the centre
// with a second colour at the edges, or one colour with a width tapering
// toward the tail. Points recorded while occluded draw transparent.
#pragma once

#include <cstdint>
#include "runtime/cpu/guest_function.h"

namespace game::effects::glow {

// The record (120 bytes of pooled task data).
constexpr uint32_t kOwner = 8, kOwnerModel = 12, kEntry = 16, kAnchorNow = 20, kAnchorBefore = 32,
                   kHiddenNow = 44, kHiddenBefore = 48, kMatrix = 52, kLocalPoint = 56,
                   kPointRing = 68, kFlagRing = 72, kCoreColour = 76, kEdgeColour = 80,
                   kCapacity = 84, kFilled = 86, kHead = 88, kSteps = 90, kAttachFrames = 92,
                   kLife = 94, kStopWordAddress = 96, kStopWord = 100, kWidth = 104,
                   kTailFactor = 108, kFade = 112, kFadeFrames = 116;
constexpr uint32_t kRecordSize = 120;

// Flag bits of the kind (the shared ones are the framework's).
constexpr uint32_t kListens = 0x80, kKeepsOnEndAll = 0x100, kHidden = 0x10000,
                   kSingleColour = 0x20000, kRecordsOcclusion = 0x40000, kFixedUp = 0x80000,
                   kHiddenWithOwner = 0x100000;
// The owner's byte whose bit 1 hides a ribbon with kHiddenWithOwner.
constexpr uint32_t kOwnerHideByte = 296, kOwnerHideBit = 0x2;

constexpr uint32_t kPool = 0x9BF9E4;
constexpr uint32_t kStateHandler = 0xA4A20, kDrawHandler = 0xA7820, kRelease = 0xA0550;
constexpr uint32_t kColourRegister = 0x960E00;  // the word the set-up loads in mode 4
constexpr uint32_t kVertexStride = 16;
// Depth units a point may lie behind the depth surface and still be seen.
constexpr uint32_t kOcclusionTolerance = 1000;

// Game-image constants.
constexpr uint32_t kNudge = 0x140BFC;        // nx, added to x before a normalisation
constexpr uint32_t kCapSweep = 0x147BD8;     // ca, degrees the cap's rim spans
constexpr uint32_t kDegreeUnits = 0x143098;  // cs, angle units per degree

}  // namespace game::effects::glow

GUEST_DECLARE(000A81C0);  // (owner, matrix, flags, length, steps per frame) -> the record, or 0
GUEST_DECLARE(000A16A0);  // esi = record: one frame of the ribbon
GUEST_DECLARE(000A0400);  // (view, record): the render set-up
GUEST_DECLARE(000A4D40);  // (view), esi = record: the two-colour look
GUEST_DECLARE(000A5660);  // (view), esi = record: the single-colour look
GUEST_DECLARE(000A1930);  // (record, core alpha, edge alpha as floats), ecx = view: the head cap
