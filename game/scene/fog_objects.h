// FogObject: the distance fog of a scene (mode, two parameters, a colour),
// handed to the renderer's fog wrapper when its owner draws, with an optional
// ScreenPlacementObject linked to it and an optional ValueNode whose tracks
// set its channels.
//
// FogObject (32 bytes): +0..+7 instance header, +8 fog mode (2 by default),
// +12 linked ScreenPlacementObject or 0, +16 first parameter, +20 second
// parameter (floats), +24 four colour bytes in memory order, +28 ValueNode.
// ScreenPlacementObject (84 bytes): +8 flags (bit 0 horizontal, bit 1
// vertical, bit 2 block), +12 s16 horizontal position -320..320 (0 the middle
// of the viewport), +14 u16 vertical position 0..640, +16 sixteen floats.
// FogObjectTemplate (image data): +0 mode, +4 ScreenPlacementTemplate or 0,
// +8, +12 parameters, +16 colour bytes. ScreenPlacementTemplate: +0 flags,
// +4 s16 horizontal, +6 u16 vertical, +8 sixteen floats.
#pragma once

#include <cstdint>

#include "game/system/empty_routine.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/image_table.h"

namespace game::scene::fog {

constexpr uint32_t kFogClass = 0x14BEC0, kFogClassName = 0x1409C8;
constexpr uint32_t kFogDescriptorSize = 64, kFogSize = 32;
constexpr uint32_t kPlacementClass = 0x14BF00, kPlacementClassName = 0x140968;
constexpr uint32_t kPlacementDescriptorSize = 60, kPlacementSize = 84;
constexpr uint32_t kSlotSetProperty = 5;

// Channels 1..21 pick their property through a byte table and a jump table:
// first, second parameter, the four colour bytes, horizontal and vertical
// position, nothing.
constexpr uint32_t kFirstChannel = 1, kLastChannel = 21;
constexpr uint32_t kChannelBytes = 0x164B0;
inline constexpr uint32_t kChannelBodies[] = {0x163E9, 0x163F4, 0x163FF, 0x16415, 0x1642B,
                                              0x16441, 0x16457, 0x16471, 0x16489};
inline constexpr guest::JumpTable kChannelCases{"fog channels", 0x1648C, kChannelBodies};

constexpr uint32_t kMode = 8, kPlacement = 12, kFirst = 16, kSecond = 20, kColour = 24,
                   kValueNode = 28;
constexpr uint32_t kDefaultMode = 2;
constexpr uint32_t kPlaceFlags = 8, kPlaceX = 12, kPlaceY = 14, kPlaceBlock = 16;
constexpr uint32_t kPlaceUsed = 0x7;
constexpr int32_t kHalfWidth = 320, kHeight = 640;

constexpr uint32_t kTplMode = 0, kTplPlacement = 4, kTplFirst = 8, kTplSecond = 12, kTplColour = 16;
constexpr uint32_t kTplPlaceFlags = 0, kTplPlaceX = 4, kTplPlaceY = 6, kTplPlaceBlock = 8;
constexpr uint32_t kBlockBytes = 64;

constexpr uint32_t kViewDepthA = 56, kViewDepthB = 60;

}  // namespace game::scene::fog

GUEST_DECLARE(00016580);  // registers FogObject
GUEST_DECLARE(00016160);  // registers ScreenPlacementObject
GUEST_DECLARE(000164D0);  // (template) -> fog object or 0
GUEST_DECLARE(000160A0);  // (fog, template or 0)
GUEST_DECLARE(00016110);  // (placement, template or 0)
GUEST_DECLARE(00016190);  // (placement, x)
GUEST_DECLARE(000161C0);  // (placement, y)
GUEST_DECLARE(000163C0);  // slot 5: (fog, channel, float*)
GUEST_DECLARE(00016520);  // slot 2: release(fog)
GUEST_DECLARE(000161F0);  // (fog or 0): applies it for this frame
