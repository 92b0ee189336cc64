// The demo-match task: a match between two random characters on a random
// stage, shown until a player presses a button after its first second, then
// faded out. Characters the player has not unlocked never appear; the two
// sides never show the same character.
#include <cstdint>

#include "game/display_record/display_record.h"
#include "game/match_setup/neighbours.h"
#include "game/match_setup/stage_sequences.h"
#include "game/modes/modes.h"
#include "game/random/lcg_random.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::modes;

namespace {

// Runs one demo match as a state machine stepped by message 0. RunState maps the state word to a
// body through a byte table: the first body sets up the match and already runs one frame, later
// ones run the demo, wait for the ending and leave. RunDemo moves to the ending state when
// PlayerEndsDemo reports input. An odd message puts the task in the leave state from wherever it
// is. State and both counters live in the task's data, so nothing is kept between calls outside
// guest memory.
constexpr uint32_t kStateBytes = 0x7C7B0;
// RunState's case numbers are positions in this list, 0 to 11, so its order must match the switch.
constexpr uint32_t kBodies[] = {0x7C387, 0x7C63B, 0x7C6CF, 0x7C6E6, 0x7C6FE, 0x7C70C,
                                0x7C71A, 0x7C728, 0x7C736, 0x7C744, 0x7C752, 0x7C778};
constexpr guest::JumpTable kStates{"demo match states", 0x7C780, kBodies};

constexpr uint32_t kStages[] = {1, 2, 3, 4, 5, 6, 7};
constexpr uint32_t kCharacters[] = {1, 2, 3, 6, 8, 10, 11, 12, 16, 13, 14, 17};

// The five unlockable characters: who replaces a drawn character, and the
// unlocked-character bit that allows it, in the order of the draw's value.
struct Substitute {
  uint32_t character;
  uint8_t bit;
};
constexpr Substitute kSubstitutes[] = {{7, 0x04}, {4, 0x08}, {9, 0x01}, {15, 0x02}, {5, 0x10}};

constexpr uint32_t kLeaveState = 13, kEndingState = 11;
constexpr uint32_t kCountBeforeInput = 60;
// Bits 0 to 3 and 16 to 23 are masked out, so buttons there do not end the demo.
constexpr uint32_t kEndingButtons = 0xFF00FFF0;
constexpr uint32_t kEndingWords[] = {0x9A50E4, 0x9A4270};
constexpr uint32_t kDemoActorBit = 2;
constexpr uint32_t kActorFlags = 284;

// Holds guest addresses of the words, not their values; reads and writes go through them.
struct Data {
  explicit Data(uint32_t d) : state(d), frames(d + 8), counted(d + 12) {}
  uint32_t state, frames, counted;
};

uint32_t Draw(X86Context& ctx) {
  return guest::Call(ctx, sub_0001D8D0) & 0xFFFF;
}

template <size_t N>
uint32_t Pick(X86Context& ctx, const uint32_t (&table)[N]) {
  // Scales a 16-bit draw to an index from 0 to N - 1. With seven stages, a draw of 40000 gives
  // 280000 / 65536 = 4, which is stage 5.
  return table[Draw(ctx) * N / 65536];
}

// A draw whose value (r / 1024) mod 64 falls on first..first+4 may swap the
// character for an unlocked substitute.
uint32_t MaybeSubstitute(X86Context& ctx, uint32_t character, uint32_t first) {
  // With first = 1, a draw of 3072 gives f = 3 and entry 2, character 9, if bit 0x01 is set. The
  // draw is used up even when nothing is swapped.
  const uint32_t f = (Draw(ctx) / 1024) % 64;
  if (f < first || f >= first + 5) return character;
  const Substitute& s = kSubstitutes[f - first];
  return (guest::Read8(kUnlockedCharacters) & s.bit) ? s.character : character;
}

void SetUpMatch(X86Context& ctx) {
  guest::Write32(kSetupFlags, 1);
  guest::Write32(kSetupMode, 1);
  guest::Write32(kSetupNextPhase, 3);
  guest::Write32(kSetupValue, 255);
  const uint32_t stage = Pick(ctx, kStages);
  // Keeps the generator in step: without it the picks below would take different values.
  Draw(ctx);  // drawn and not used
  uint32_t first = Pick(ctx, kCharacters);
  uint32_t second = Pick(ctx, kCharacters);
  first = MaybeSubstitute(ctx, first, 1);
  // Both swaps come before the equality test, since they can make the sides equal, for example
  // both 7. A replacement for the second side is drawn from kCharacters alone and is not swapped
  // again.
  second = MaybeSubstitute(ctx, second, 6);
  while (first == second) second = Pick(ctx, kCharacters);
  guest::Call(ctx, sub_0003FFB0, {stage, first, 0, second, 1, 2});
  guest::Call(ctx, sub_00049FA0, {0});
  guest::Write32(kSetupStage, stage);
  guest::Call(ctx, sub_00059CA0, {0, 16, first, 0, 0, 75, 0});
  guest::Call(ctx, sub_00059CA0, {1, 16, second, 1, 0, 75, 0});
  // Byte offsets of two adjacent actor words, not port numbers.
  for (uint32_t port : {0u, 4u}) {
    const uint32_t actor = guest::Read32(kPortActors + port);
    guest::Write32(actor + kActorFlags, guest::Read32(actor + kActorFlags) | kDemoActorBit);
  }
  guest::Call(ctx, sub_000C05F0, {0, guest::F(255.0f), 0, guest::F(60.0f)});
  guest::Call(ctx, sub_000C05F0, {1, 0, 0, 0});
  guest::Call(ctx, sub_000C0530, {0, 4});
}

bool PlayerEndsDemo() {
  if ((guest::Read32(kPressedButtons) & kEndingButtons) != 0) return true;
  for (uint32_t word : kEndingWords)
    if (guest::Read32(word) != 0) return true;
  return false;
}

void RunDemo(X86Context& ctx, const Data& d) {
  guest::Write32(d.frames, guest::Read32(d.frames) + 1);
  guest::Call(ctx, sub_000C0700);
  if ((guest::Read8(kSetupFlags) & kSetupBlocksInput) != 0) return;
  const uint32_t counted = guest::Read32(d.counted) + 1;
  guest::Write32(d.counted, counted);
  // Counts only frames in which setup does not block input, so buttons are first looked at on the
  // 61st such frame.
  if (static_cast<int32_t>(counted) <= static_cast<int32_t>(kCountBeforeInput) || !PlayerEndsDemo())
    return;
  guest::Write32(kModeWord, 3);
  // The setup call's 0 and 255 change places here, and 60 becomes 6.
  guest::Call(ctx, sub_000C05F0, {0, 0, guest::F(255.0f), guest::F(6.0f)});
  guest::Call(ctx, sub_000C05F0, {1, 0, 0, 0});
  guest::Call(ctx, sub_000C0570, {0});
  guest::Call(ctx, sub_000C0530, {0, 0});
  guest::Write32(d.state, kEndingState);
}

void RunState(X86Context& ctx, uint32_t data) {
  const Data d(data);
  const uint32_t state = guest::Read32(d.state);
  // The unsigned test keeps states past the table, negative ones included, from indexing it; they
  // do nothing.
  if (state > kLastTableState) return;
  const int body = kStates.CaseOrTrap(ctx, guest::ByteTableEntry(kStateBytes, state));
  switch (body) {
    case 0:
      SetUpMatch(ctx);
      // State and counters are set before RunDemo, so this frame is counted and a state stored by
      // RunDemo would not be overwritten.
      guest::Write32(d.state, state + 1);
      guest::Write32(d.frames, 0);
      guest::Write32(d.counted, 0);
      RunDemo(ctx, d);
      break;
    case 1:
      RunDemo(ctx, d);
      break;
    case 2:
      if (guest::Call(ctx, sub_000C0700) & 1) guest::Write32(d.state, state + 1);
      break;
    case 3:
      guest::Write32(d.state, kLeaveState);
      guest::Call(ctx, sub_0007BF50, {1});
      break;
    case 4:
    case 5:
    case 6:
    case 7:
      // Each body stores its own state: body 6 writes 16.
      guest::Write32(d.state, 14 + static_cast<uint32_t>(body - 4));  // states 14..17
      break;
    case 8:
      guest::Write32(d.state, kStateLeaving);
      break;
    case 9:
      guest::Write32(d.state, kStateFinished);
      break;
    case 10:
      // A 3 left by RunDemo when the player ended the demo survives; other values become 1.
      if (guest::Read32(kModeWord) != 3) guest::Write32(kModeWord, 1);
      // Negative as a signed word, which ends RunFrames once the current frame is done.
      guest::Write32(kLeaveWord, 0xFFFFFFFF);
      guest::Call(ctx, sub_0007C010, {data});
      break;
    default:  // the body that does nothing
      break;
  }
}

}  // namespace

GUEST_FUNCTION(0007C340) {
  const uint32_t data = guest::Arg(ctx, 0), message = guest::Arg(ctx, 1);
  ctx.eax = 0;
  if (message == 0) {
    RunState(ctx, data);
    // Set again so the result does not depend on what RunState's calls leave in eax.
    ctx.eax = 0;
  } else if (message & 1) {
    guest::Write32(data, kLeaveState);
    ctx.eax = 1;
  }
  guest::Return(ctx);
}
