// Controller vibration: the heavy motor at full speed for a number of frames,
// and a per-port effect queue kept sorted by priority that only bounds how
// many requests a port holds until it is emptied.
//
// EffectNode (32 bytes, guest memory): +0 next (0 ends), +4 kind, +9 byte
// priority, +16 duration in frames, +24 and +28 the pattern address; the rest 0.
// Queue head (12 bytes per port): +4 16-bit node count, +8 first node.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace pads {

constexpr uint32_t kFeedback = 0x9C3D60;  // + 70 port
constexpr uint32_t kFeedbackSize = 70;
constexpr uint32_t kCountdowns = 0x9A1FAC;  // + 4 port
constexpr uint32_t kQueueHeads = 0x9A1F78;  // + 12 port
constexpr uint32_t kQueueHeadInit = 0x9A1FBC;
constexpr uint32_t kEffectLimit = 0x9C3FCC;  // 16-bit
constexpr uint32_t kFreeNodes = 0x9C3FD0;
constexpr uint32_t kVibrationOption = 0x9BFB28;  // + 2 player, 16-bit
constexpr uint32_t kPatterns = 0x9551E0;         // + 8 d
constexpr uint32_t kKindTable = 0x7B6BC;         // 4 case addresses inside sub_0007B610

}  // namespace pads

GUEST_DECLARE(0001EA10);
GUEST_DECLARE(0001EA00);
GUEST_DECLARE(0001E8F0);
GUEST_DECLARE(0001E870);
GUEST_DECLARE(0007B600);
GUEST_DECLARE(0007B610);  // (port, pattern, frames): starts a vibration pattern
GUEST_DECLARE(0007B5C0);  // (port, mode): vibration on, off or stopped
