// The window messages and virtual-key codes the per-title message hook
// understands. The window loop translates its own events into these.
#pragma once

#include <cstdint>

namespace app::msg {

constexpr uint32_t kKillFocus = 0x0008;
constexpr uint32_t kKeyDown = 0x0100;
constexpr uint32_t kKeyUp = 0x0101;

// Bit 30 of a key-down's lParam: the key was already down (auto-repeat).
constexpr int64_t kRepeatBit = int64_t{1} << 30;

namespace vk {
constexpr uint32_t kBack = 0x08, kReturn = 0x0D, kShift = 0x10, kControl = 0x11, kEscape = 0x1B,
                   kSpace = 0x20, kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28, kF1 = 0x70,
                   kF3 = 0x72, kLeftShift = 0xA0, kRightShift = 0xA1;
}  // namespace vk

}  // namespace app::msg
