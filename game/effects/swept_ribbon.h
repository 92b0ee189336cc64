// SweptRibbon: a chain of points fixed to nodes of an owner's model; between
// every two neighbouring points it draws the surface the pair swept over the
// last frames, from their rings of smoothed samples. Alpha rises from the
// oldest sample to the newest, the sides may narrow toward one reference
// point, and a second look shows the screen behind the ribbon.
#pragma once

#include <cstdint>
#include "runtime/cpu/guest_function.h"

namespace game::effects::ribbon {

// The record (56 bytes of pooled task data).
constexpr uint32_t kOwner = 8, kOwnerModel = 12, kEntry = 16, kPoints = 20, kCount = 24, kCap = 26,
                   kFilled = 28, kHead = 30, kPerFrame = 32, kReference = 34, kDelay = 36,
                   kLife = 38, kEventCode = 40, kTaper = 44, kFade = 48, kFadeFrames = 52;
constexpr uint32_t kRecordSize = 56;

// RibbonPoint (52 bytes; the rings follow the points in the same block).
constexpr uint32_t kPointRecord = 0, kPointMatrix = 4, kPointLocal = 8, kPointCurrent = 20,
                   kPointPrevious = 32, kPointRing = 44, kPointColour = 48;
constexpr uint32_t kPointSize = 52;

// Flags of the looks.
constexpr uint32_t kSubtractive = 0x20, kAlphaBlend = 0x40, kOpaque = 0x40000,
                   kScreenLook = 0x10000, kScreenRises = 0x20000;

constexpr uint32_t kPool = 0x9BF9D8;
constexpr uint32_t kStateHandler = 0xA5C70, kDrawHandler = 0xA6070, kRelease = 0xA0720;
constexpr uint32_t kColourWord = 0x960E04;
constexpr uint32_t kTaperBase = 0x13FD38;  // f64, d
constexpr uint32_t kPlainStride = 16, kScreenStride = 24;

}  // namespace game::effects::ribbon

GUEST_DECLARE(000A78B0);  // (owner, flags, count, reference, rows, per-frame) -> the record, or 0
GUEST_DECLARE(000A1D60);  // esi = point: one frame of its samples
GUEST_DECLARE(000A0570);  // esi = record: the render set-up
GUEST_DECLARE(000A1FA0);  // ebx = record: the plain look's strips
GUEST_DECLARE(000A2230);  // ebx = record: the screen look's strips
