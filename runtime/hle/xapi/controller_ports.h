// What the console's controller functions share: the gamepad device-type
// record the game's device queries read, the ports lock, and the pad source
// the hooks read (the host pad layer; a test may put its own in its place).
#pragma once

#include <cstdint>
#include <mutex>

#include "runtime/input/pad.h"

namespace xapi {

// GamepadDeviceType (guest memory; its address is also XInputOpen's device
// type argument):
//   +0 ports with a controller now (bit n = port n)
//   +4 ports whose presence changed since the game last asked
//   +8 ports as last reported to the game
constexpr uint32_t kGamepadType = 0x13960C;
constexpr uint32_t kPresentNow = kGamepadType + 0;
constexpr uint32_t kChanged = kGamepadType + 4;
constexpr uint32_t kReported = kGamepadType + 8;

// Guards the open handles and every write of the device-type record; taken
// before the pad layer's own lock.
extern std::mutex g_ports_lock;

struct PadSource {
  input::Pad (*poll)(int port);
  void (*rumble)(int port, uint16_t low, uint16_t high);
};
extern PadSource g_pad_source;

// Recomputes the present ports (0 and 1 always count) and marks the
// changes; with g_ports_lock held.
void ApplyPortMask();

}  // namespace xapi
