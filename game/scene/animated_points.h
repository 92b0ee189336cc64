// AnimatedPoint: a point of the renderer's camera views and lights (eye,
// target, the two light points), set directly or driven by a ValueNode whose
// tracks deliver its coordinates or a path position on the KeyCurve of the
// scene node the value node holds. A point placed on a path lies in that
// node's space until it is next read.
//
// AnimatedPoint (32 bytes, an instance of the class system): +0..+7 instance
// header, +8 state (bit 0 in node space, bit 1 a value stored), +12 x, +16 y,
// +20 z, +24 ValueNode or 0, +28 NodeController chain or 0.
// AnimatedPointTemplate (image data): +0 class key, +4 x, y, z, +16
// controller description. AnimatedPointAnimation (image data): +0
// ValueNodeTemplate, +4 value list of the controller chain.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/image_table.h"

namespace game::scene::points {

constexpr uint32_t kPointClass = 0x14C7C8;
constexpr uint32_t kClassOverride = 0x9A3530;  // g_animated_point_class
constexpr uint32_t kClassName = 0x140D08;
constexpr uint32_t kDescriptorSize = 68, kInstanceSize = 32;

constexpr uint32_t kState = 8, kX = 12, kY = 16, kZ = 20, kValueNode = 24, kControllers = 28;
constexpr uint32_t kInNodeSpace = 0x1, kStored = 0x2;

constexpr uint32_t kTplClassKey = 0, kTplPoint = 4, kTplControllers = 16;
constexpr uint32_t kAnimTemplate = 0, kAnimValues = 4;

constexpr uint32_t kSlotInitialise = 5, kSlotSetChannel = 6;
constexpr uint32_t kFirstChannel = 4, kLastChannel = 7;
// Channels 4..7: the path position and the three coordinates, in that order.
inline constexpr uint32_t kChannelBodies[] = {0x27107, 0x27168, 0x2717D, 0x27192};
inline constexpr guest::JumpTable kChannelCases{"animated point channels", 0x271A8, kChannelBodies};

}  // namespace game::scene::points

GUEST_DECLARE(00027280);  // registers the class
GUEST_DECLARE(00026E30);  // () -> point or 0
GUEST_DECLARE(00026EB0);  // (template or 0) -> point or 0
GUEST_DECLARE(000271F0);  // slot 5: (point, template) -> 0
GUEST_DECLARE(00027260);  // (point, template): slot 5 when both are given
GUEST_DECLARE(00026E50);  // slot 2: release(point)
GUEST_DECLARE(00026E80);  // slot 4: reset(class)
GUEST_DECLARE(00026DF0);  // (point, animation): a new value node
GUEST_DECLARE(00026DC0);  // (point, float start time): restart
GUEST_DECLARE(000271C0);  // (point): update
GUEST_DECLARE(000270E0);  // slot 6: (point, channel, float*): the value callback
GUEST_DECLARE(00026F50);  // (point, three floats)
GUEST_DECLARE(00026F90);  // (point, float) x
GUEST_DECLARE(00026FF0);  // (point, float) y
GUEST_DECLARE(00027050);  // (point, float) z
GUEST_DECLARE(00026F00);  // edi point: into world space when in node space
GUEST_DECLARE(000270B0);  // (point, out three floats)
