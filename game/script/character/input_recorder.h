// InputRecorder: a stream of 16-bit input values, one per frame, kept as
// run-length entries in a GameHeap buffer and played back one value a call.
// A ControlBlock holds one at +92.
//
//   +0  u32 flags: bit 31 recording, 30 wrapped (writing started again at
//       entry 0), 29 ended (an end mark is in the buffer), 28 playing, 1 start
//       at the first value, 0 wrapping allowed; bits 2..27 are the caller's
//   +4  u32 entry buffer (capacity + 1 entries), 0 = none
//   +8  s32 capacity in entries
//   +12 u16 repeat count of the current run; +14 u16 its value (0xFFFF none)
//   +16 s32 entries written
//   +20 s32 frames held while recording; the next entry while playing
//
// Entry: value in bits 0..15, repeats in 16..31 (seen count + 1 times). The
// end mark is 0x0000FFFF.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(000C0BC0);  // (rec): reset
GUEST_DECLARE(000C0BE0);  // (rec, size, flags, allocate): set up
GUEST_DECLARE(000C0C40);  // (rec, mask): flags &= mask
GUEST_DECLARE(000C0C50);  // (rec, value): recording step -> 0, 1 wrapped, -1 full
GUEST_DECLARE(000C0D80);  // (rec): end -> frames held
GUEST_DECLARE(000C0E10);  // (rec, mode): percentage
GUEST_DECLARE(000C0E50);  // (rec): playback step -> value or 0xFFFF
GUEST_DECLARE(000C0F10);  // (port object, act, request bits) -> button bits

namespace game::script::character {

namespace rec {
constexpr uint32_t kFlags = 0, kBuffer = 4, kCapacity = 8, kCount = 12, kValue = 14, kWritten = 16,
                   kLength = 20;
constexpr uint32_t kSize = 24;
constexpr uint32_t kRecording = 1u << 31, kWrapped = 1u << 30, kEnded = 1u << 29,
                   kPlaying = 1u << 28, kStartAtFirst = 1u << 1, kWrapAllowed = 1u << 0;
constexpr uint32_t kEndMark = 0xFFFF;
// Input bits that start a recording.
constexpr uint32_t kStartingInput = 0x3A7F;
}  // namespace rec

}  // namespace game::script::character
