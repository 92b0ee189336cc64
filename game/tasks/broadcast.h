// The broadcast words: what a message sent to all tasks (TaskBroadcast and
// the sends to a priority) is about. The sender writes them just before it
// sends, and the handlers read them while the message is delivered; every
// event of the game travels through the same words, and the message and the
// parameter word tell which.
//
// BroadcastWords (guest 0x9BFBA0, five 32-bit words):
//   +0  parameter: the event's kind, number or code (a screen or page event,
//       a transition, a contact, a gauge event); the nearest-contact
//       searches of the collision code also leave a shape's index in its set
//       here
//   +4  argument (a value, a strength, a direction)
//   +8  second argument (a port or a kind; the settings pause menu leaves its
//       packed settings here)
//   +12, +16  further arguments of the object-script events
// The game-state reset clears them with the rest of the game-state block.
#pragma once

#include <cstdint>

namespace tasks::broadcast {

constexpr uint32_t kRecord = 0x9BFBA0;
constexpr uint32_t kWords = 5, kRecordSize = 4 * kWords;
namespace field {
constexpr uint32_t kParameter = 0, kArgument = 4, kSecondArgument = 8;
}
constexpr uint32_t kParameter = kRecord + field::kParameter;
constexpr uint32_t kArgument = kRecord + field::kArgument;
constexpr uint32_t kSecondArgument = kRecord + field::kSecondArgument;

}  // namespace tasks::broadcast
