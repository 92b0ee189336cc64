// The steps of a ValueTrack's key-stream machine, shared by the track files
// as host functions; each also stands at its guest address with the register
// form the game's code uses.
#pragma once

#include <cstdint>

#include "game/scene/animated_values.h"
#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/image_table.h"
#include "runtime/cpu/x87_real.h"

namespace game::scene::values {

// The switches of the track code on tables of the image, with their case
// bodies in the routines' order.
enum StepCase { kNextKey, kNextSegment, kTimeCheck, kToLaterKey, kFinalEmit, kStop };
inline constexpr uint32_t kStepBodies[] = {0x15EC3, 0x15ECE, 0x15EE7, 0x15F1D, 0x15F2E, 0x15F60};
inline constexpr guest::JumpTable kSteps{"value track steps", kStepCases, kStepBodies};

enum Command { kKey, kKeyAgain, kKeyShiftingTangent, kKeyAndTangent, kTangentOnly, kDeferredMode };
inline constexpr uint32_t kCommandBodies[] = {0x15CD0, 0x15CD8, 0x15CE0, 0x15CE8, 0x15CF0, 0x15D0E};
inline constexpr guest::JumpTable kCommands{"value track commands", kCommandCases, kCommandBodies};

enum Shape { kHold, kStepShape, kLinear, kHermite };
inline constexpr uint32_t kShapeBodies[] = {0x15D60, 0x15D7C, 0x15DA2, 0x15DF6};
inline constexpr guest::JumpTable kShapes{"value track shapes", kShapeCases, kShapeBodies};

enum Reader { kSigned8, kUnsigned8, kSigned16, kUnsigned16, kConstant };
inline constexpr uint32_t kReaderBodies[] = {0x15943, 0x1595C, 0x15975, 0x15999, 0x159BB};
inline constexpr guest::JumpTable kReaders{"value readers", kReaderCases, kReaderBodies};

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
