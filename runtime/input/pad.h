// One console controller's state as the pad layer reports it, and the pad
// layer's entry points the rest of the program uses.
#pragma once

#include <cstdint>

namespace input {

enum Button : uint16_t {
  kUp = 0x01,
  kDown = 0x02,
  kLeft = 0x04,
  kRight = 0x08,
  kStart = 0x10,
  kBack = 0x20,
  kLeftThumb = 0x40,
  kRightThumb = 0x80,
};

enum Analog : int { kA, kB, kX, kY, kBlack, kWhite, kLeftTrigger, kRightTrigger };

struct Pad {
  uint8_t connected = 0;
  uint8_t reserved = 0;  // left alone by the per-title hooks
  uint16_t buttons = 0;
  uint8_t analog[8] = {};                                    // 0..255, in the order of Analog
  int16_t left_x = 0, left_y = 0, right_x = 0, right_y = 0;  // Y positive up
};

// Starts the host pad layer; called once by the program's start before the
// game boots.
void Init();
// Host pad `slot` (0..3), after the per-title pad hook has rewritten it.
Pad Poll(int slot);
// Drives host pad `slot`'s motors, after the per-title rumble hook.
void Rumble(int slot, uint16_t left, uint16_t right);

}  // namespace input
