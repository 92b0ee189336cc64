// The pad driver's guest state: open handles, the snapshot ring, the
// per-port last snapshots, hold counters and the masks of this frame.
//
// PadSnapshot (52 bytes, guest memory):
//   +0  held: digital buttons, analog buttons at or above the threshold, stick directions
//   +4  pressed: held bits not held in the port's previous snapshot
//   +8  left X, +12 left Y (negated: up is negative), +16 right X, +20 right Y (floats)
//   +24 direction pad bytes (0xFF or 0): right, left, up, down
//   +28 analog bytes A, B, X, Y, white, black, left trigger, right trigger
//   +36 bytes (0xFF or 0): left thumb, right thumb, start, back
//   +40 status: 0 with an open handle, -1 without a controller
//   +44 repeat: bits that fire this frame by auto-repeat
//   +48 repeat countdown in frames
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"
#include "runtime/hle/crt/float_to_int.h"

namespace pads {

constexpr uint32_t kHandles = 0x9A4260;  // + 4 port
constexpr uint32_t kRemovedMask = 0x9A4270;
constexpr uint32_t kCapabilities = 0x9A4278;   // + 25 port
constexpr uint32_t kLastSnapshots = 0x9A42E0;  // + 52 port
constexpr uint32_t kRingSlot = 0x9A43B0;
constexpr uint32_t kDriverParams = 0x9A43B4;  // 44 bytes
constexpr uint32_t kRepeatDelay = 0x9A43C0;
constexpr uint32_t kRepeatInterval = 0x9A43C4;
constexpr uint32_t kRing = 0x9A43E0;  // + 208 slot + 52 port
constexpr uint32_t kLastRingSlot = 0x9A50E0;
constexpr uint32_t kInsertedMask = 0x9A50E4;
constexpr uint32_t kOpenMask = 0x9A50E8;
constexpr uint32_t kHoldCounters = 0x9A50F0;  // + 96 port + 4 k
constexpr uint32_t kLastPacket = 0x9A5270;    // + 4 port
constexpr uint32_t kCallbackA = 0x9A5280, kCallbackB = 0x9A5284;

constexpr uint32_t kGamepadType = 0x13960C;
constexpr uint32_t kConfig = 0x9C3FA0;  // PadConfigRecord, 52 bytes
constexpr uint32_t kConfigDefault = 0x14B69C;

// Game-image tables and constants.
constexpr uint32_t kAnalogTable = 0x14CD28;  // 8 × {index, mask}
constexpr uint32_t kPortTable = 0x14CD68;    // XInputOpen's port per port
constexpr uint32_t kHoldTable = 0x14CC60;    // {k, mask} until mask 0
constexpr uint32_t kDirectionThreshold = 0x14CC50;
constexpr uint32_t kRawFactorA = 0x14CC54, kRawFactorB = 0x141268;
constexpr uint32_t kFullScale = 0x14CC58, kDeadZone = 0x14CC5C;
constexpr uint32_t kOne = 0x13FD18, kMinusOne = 0x140AA8, kLowerBound = 0x13FC68;
constexpr uint32_t kCompactFactorX = 0x141264, kCompactFactorY = 0x141260;

constexpr uint32_t kSnapshotSize = 52;
constexpr int kPorts = 4;
constexpr int32_t kNoController = -1;
constexpr uint32_t kAnalogThreshold = 31;

namespace snap {
constexpr uint32_t kHeld = 0, kPressed = 4, kLeftX = 8, kLeftY = 12, kRightX = 16, kRightY = 20,
                   kDpad = 24, kAnalog = 28, kThumbs = 36, kStatus = 40, kRepeat = 44,
                   kCountdown = 48;
}

inline uint32_t RingRecord(int32_t slot, int port) {
  return kRing + kSnapshotSize * (4 * static_cast<uint32_t>(slot) + port);
}
// The port's snapshot in the current ring slot.
uint32_t CurrentSnapshot(int port);

}  // namespace pads

// Console controller functions (stdcall), replaced by the runtime.
GUEST_DECLARE(0013A415);
GUEST_DECLARE(0013A437);
GUEST_DECLARE(0013A4A4);
GUEST_DECLARE(0013A4FA);
GUEST_DECLARE(0013A506);
GUEST_DECLARE(0013A6E4);
GUEST_DECLARE(0013A750);
// Driver routines called across files.
GUEST_DECLARE(00035C60);
GUEST_DECLARE(00035AE0);
GUEST_DECLARE(00035B70);  // ports without a pad
GUEST_DECLARE(00035BB0);
GUEST_DECLARE(000359F0);
GUEST_DECLARE(00035A40);
GUEST_DECLARE(00035A90);
GUEST_DECLARE(00035AF0);
GUEST_DECLARE(00035B30);
