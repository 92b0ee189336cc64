// Two steps the set-up task runs every frame once a match is under way: the
// pad merge, which makes the combined pad words those of the ports in play,
// and the pause step.
#include "game/match_setup/neighbours.h"
#include "game/match_setup/setup_block.h"
#include "game/pads/pad_words.h"
#include "runtime/cpu/image_table.h"

using namespace match_setup;

namespace {

// Builds one combined set of pad words from the ports that have been playing long enough, and sets
// the pause word that the port machine tests. Both routines leave at once outside phases 1 to 7,
// then a byte table in the game image turns the phase into a jump-table entry. Case gives the
// position of that entry's block in the bodies list, which the enums name; an entry not in the
// list goes to Jump, which takes over the rest of the routine.
constexpr uint32_t kMergeBytes = 0x40F37;
constexpr uint32_t kMergeBodies[] = {0x40E6E, 0x40F2C};
constexpr guest::JumpTable kMergeSteps{"pad merge by phase", 0x40F30, kMergeBodies};
// The base is one byte low because phases start at 1: phase 1 reads 0x414B8, just past the two
// entries at 0x414B0.
constexpr uint32_t kPauseBytes = 0x414B7;
constexpr uint32_t kPauseBodies[] = {0x41459, 0x414A0};
constexpr guest::JumpTable kPauseSteps{"pause step by phase", 0x414B0, kPauseBodies};
enum { kRun, kSkip };
enum { kPauseCheck, kHold };

// The combined words as the set-up places them (the pad update's own merge
// puts +0x20 and +0x28 the other way round).
constexpr uint32_t kCombinedA = pads::combined::kRepeat, kCombinedB = pads::combined::kHeld,
                   kCombinedC = pads::combined::kPressed, kCombinedD = pads::combined::kReleased,
                   kCombinedStatus = pads::combined::kStatus;

bool InMatchPhase(uint32_t& phase) {
  phase = guest::Read32(kPhase);
  // Unsigned, so phase 0 wraps to 0xFFFFFFFF and fails together with 8 and above.
  return phase - 1 <= 6;
}

// A negative mask forces the pause word to 0. Otherwise a countdown of 2 puts kPauseState in the
// pause word on the first call, clears both on the second and lets value through on the third.
void Hold(int16_t value) {
  if (Half(kPauseMask) < 0) {
    guest::Write16(kPauseWord, 0);
    return;
  }
  const int16_t countdown = Half(kPauseCountdown);
  if (countdown == 0) {
    SetHalf(kPauseWord, value);
    return;
  }
  SetHalf(kPauseCountdown, countdown - 1);
  guest::Write16(kPauseWord, guest::Read16(kPauseState));
  if (countdown - 1 == 0) {
    guest::Write16(kPauseWord, 0);
    guest::Write16(kPauseState, 0);
  }
}

}  // namespace

GUEST_FUNCTION(00040E40) {
  uint32_t phase = 0;
  if (Word(kMainMode) == kModeNine || !InMatchPhase(phase)) return guest::Return(ctx);
  const uint32_t entry = guest::ByteTableEntry(kMergeBytes, phase);
  switch (kMergeSteps.Case(entry)) {
    case kRun:
      break;
    case kSkip:
      return guest::Return(ctx);
    default:
      return kMergeSteps.Jump(ctx, entry);
  }
  // A zero result leaves the combined words untouched; they are cleared below this point.
  if (guest::Call(ctx, sub_00040A90, {1}) == 0) return guest::Return(ctx);
  uint32_t a0 = 0, a1 = 0, a2 = 0, a3 = 0;
  guest::Write32(kCombinedStatus, 0);
  guest::Fill(kCombinedA, 0, 16);
  for (int32_t p = 0; p < PortCount(); ++p) {
    const uint32_t record = PortRecord(static_cast<uint32_t>(p));
    if (StateOf(record) != kPlaying || Word(record + port::kTimer) < kInMatchAfterFrames) continue;
    const uint32_t number = static_cast<uint32_t>(p);
    a0 |= PadWord(number, pad::kPressed);
    a1 |= PadWord(number, pad::kHeld);
    a2 |= PadWord(number, pad::kRepeat);
    a3 |= PadWord(number, pad::kReleased);
    if (static_cast<int32_t>(PadWord(number, pad::kStatus)) < 0) SetWord(kCombinedStatus, -1);
  }
  // Through the aliases the pressed bits land in the word named kRepeat and the repeat bits in
  // kPressed, so pairing them by name would swap the two.
  guest::Write32(kCombinedA, a0);
  guest::Write32(kCombinedB, a1);
  guest::Write32(kCombinedC, a2);
  guest::Write32(kCombinedD, a3);
  guest::Return(ctx);
}

GUEST_FUNCTION(00041440) {
  uint32_t phase = 0;
  if (!InMatchPhase(phase)) return guest::Return(ctx);
  const uint32_t entry = guest::ByteTableEntry(kPauseBytes, phase);
  switch (kPauseSteps.Case(entry)) {
    case kPauseCheck:
      if ((guest::Read32(kFlags) & flag::kPauseMenu) != 0 || Word(kFrontEndPause) != 0) {
        if (static_cast<int32_t>(guest::Call(ctx, sub_0007BB10, {kPadCombined})) < 0) {
          guest::Call(ctx, sub_0007BF50, {kMessageLeave});
          guest::Call(ctx, sub_000413E0);
        }
        // Leaves without Hold, so the pause word and its countdown stand still while either pause
        // source is set.
        break;
      }
      Hold(0);
      break;
    case kHold:
      Hold(1);
      break;
    default:
      return kPauseSteps.Jump(ctx, entry);
  }
  guest::Return(ctx);
}
