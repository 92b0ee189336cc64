// Pause control.
//
// PauseRecord (guest 0x9C10A0, 20 bytes), written by the pause step and the
// in-game menu handlers it calls:
//   +0  i16 pause word: the step's result (what a handler returns), which the
//       rest of the game tests; 0 while the game runs, 15 = stand still
//   +2  i16 state: 0 running, 15 paused, negative = resuming (the step counts
//       -4..-1), 8 scripted
//   +4  i16 frame-advance value, XORed into the state to form the word (the
//       menus' step mask); -1 = pause control off
//   +6  i16 scripted countdown
//   +8  menu handler, +12 its data block
//   +16 the pad preset in force before pausing, selected again on resume
// Starting the service clears +0..+15.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace pads::pause {

constexpr uint32_t kRecord = 0x9C10A0;
constexpr uint32_t kRecordSize = 20;
namespace field {
constexpr uint32_t kWord = 0, kState = 2, kAdvance = 4, kScripted = 6, kHandler = 8, kBlock = 12,
                   kSavedPreset = 16;
}
constexpr uint32_t kWord = kRecord + field::kWord;
constexpr uint32_t kState = kRecord + field::kState;
constexpr uint32_t kAdvance = kRecord + field::kAdvance;
constexpr uint32_t kScripted = kRecord + field::kScripted;
constexpr uint32_t kHandler = kRecord + field::kHandler;
constexpr uint32_t kBlock = kRecord + field::kBlock;
constexpr uint32_t kSavedPreset = kRecord + field::kSavedPreset;

}  // namespace pads::pause

GUEST_DECLARE(0007AA50);  // (mode): the pad driver's buffered records resynchronised
GUEST_DECLARE(0007BA50);  // (n) pause steps
GUEST_DECLARE(0007BA80);  // (mode) start the recorder or player
GUEST_DECLARE(0007BAE0);  // stop the pause service
GUEST_DECLARE(0007BB10);  // PauseStep (pad record) -> result
