// ActorInputBlock: what a fighter's pad word becomes each frame, at +700 of
// its ActorRecord. Button masks are 16 bits: 1, 2, 4, 8 the directions,
// 0x100 a mirrored facing, the rest buttons assigned by the PortConfig.
#pragma once

#include <cstdint>

#include "game/match_setup/setup_block.h"

namespace game::actors {

constexpr uint32_t kInputBlock = 700;
constexpr uint32_t kHoldFrames = 700;       // 16 x u32, frames bit i has been held
constexpr uint32_t kSincePress = 764;       // 16 x u32, frames since bit i was pressed
constexpr uint32_t kSinceAnyPress = 828;    // u32
constexpr uint32_t kInputFrames = 832;      // u32, counts to 1000
constexpr uint32_t kRing = 836;             // 16 x u16
constexpr uint32_t kRingOldest = 868;       // u16, the slot before the oldest entry
constexpr uint32_t kRingNewest = 870;       // u16
constexpr uint32_t kRingIdle = 872;         // u16, frames without a press
constexpr uint32_t kPreviousButtons = 876;  // the eight u16 input words from here
constexpr uint32_t kHeld = 878, kPressed = 880, kPressedCopy = 882, kReleased = 884, kRecent = 886,
                   kDouble = 888, kLongHold = 890;
constexpr uint32_t kInputWords = 8;
constexpr uint32_t kButtonBits = 16, kRingEntries = 16;
constexpr uint32_t kSinceReset = 100;

// PortConfig: seven u16 button masks per port.
constexpr uint32_t kPortConfigs = 0x9C28B4, kPortConfigBytes = 16;
constexpr uint32_t kMappingMode = match_setup::kOptionsALevel;  // u16

}  // namespace game::actors
