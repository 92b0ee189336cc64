// The steps of a ValueTrack's key-stream machine, shared by the track files
// as host functions; each also stands at its guest address with the register
// form the game's code uses.
#pragma once

#include <cstdint>

#include "game/scene/animated_values.h"
#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/x87_real.h"

namespace game::scene::values {

// Step results and stored step states.
constexpr uint32_t kBadCommand = 0, kRestartedState = 1, kLengthRead = 2, kFirstKey = 3,
                   kLaterKey = 4, kRunning = 5, kEndOfStream = 6;

inline uint8_t State(uint32_t track) {
  return guest::Read8(track + kState);
}
inline void SetState(uint32_t track, uint8_t state) {
  guest::Write8(track + kState, state);
}
inline void SetStep(uint32_t track, uint32_t step) {
  SetState(track, static_cast<uint8_t>((State(track) & ~kStepMask) | (step & kStepMask)));
}
inline bool AtStreamEnd(uint32_t track) {
  return guest::Read32(track + kCursor) - guest::Read32(track + kStream) >=
         guest::Read32(track + kLength);
}

// Stream decoders: `cursor` is the address of the cursor word, moved past
// what was read.
x87::Real DecodeValue(X86Context& ctx, uint32_t cursor, uint8_t format);
uint32_t DecodeCount(uint32_t cursor);
uint32_t ReadSegmentLength(uint32_t track);
uint32_t FinishSegmentLength(uint32_t track, uint32_t shift, uint32_t partial);

// Key steps.
uint32_t NextKey(X86Context& ctx, uint32_t track);
void ApplyPendingMode(uint32_t track);
// The running segment's value to the callback (nothing for callback 0).
void Emit(X86Context& ctx, uint32_t track, uint32_t callback, uint32_t context);

}  // namespace game::scene::values
