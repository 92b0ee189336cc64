// The phase machine: run by the bookkeeping when flag 0x40 asks for it, it
// moves the match on from the phase it is in, once at most three tasks are
// left. Its tables live in the game image and name the blocks below.
#include "game/heap/game_heap.h"
#include "game/match_setup/neighbours.h"
#include "game/match_setup/setup_block.h"
#include "game/match_setup/stage_sequences.h"
#include "runtime/cpu/image_table.h"

using namespace match_setup;

namespace {

// Picks the next step of the match from the current phase and, for some phases, from the mode or
// the ending step as well. The routine at the end does the common checks and selects a phase step;
// EndingStep, ModeStep and ShortModeStep choose again through tables of their own. Most paths
// finish in one of the small wrappers that end the set-up, start a round or go between rounds. The
// steps share the set-up words, above all kPhase, kFlags and kFollowUp, which the called routines
// can change too.
constexpr uint32_t kPhaseBodies[] = {0x41670, 0x4167E, 0x416B2, 0x416ED, 0x4177F, 0x417C7, 0x417F5};
constexpr guest::JumpTable kPhaseSteps{"set-up phase steps", 0x417F8, kPhaseBodies};
enum { kEnd, kStageOrRound, kEndingSubStep, kModeStep, kShortModeStep, kEndingCheck, kNothing };

constexpr uint32_t kEndingBodies[] = {0x41670, 0x416D1, 0x416DF};
constexpr guest::JumpTable kEndingSteps{"set-up ending steps", 0x41818, kEndingBodies};
enum { kEndingEnd, kResultMedia, kTwoObjectScene };

constexpr uint32_t kModeBodies[] = {0x41705, 0x4170F, 0x4171D, 0x41724, 0x4176A};
constexpr guest::JumpTable kModeSteps{"set-up mode steps", 0x41828, kModeBodies};
enum { kResetAndContinue, kContinue, kRoundOrContinue, kRoundOrNextStage, kAccounting };

constexpr uint32_t kShortModeBytes = 0x41850;
constexpr uint32_t kShortModeBodies[] = {0x41797, 0x417B9};
constexpr guest::JumpTable kShortModeSteps{"set-up short-mode steps", 0x41848, kShortModeBodies};
enum { kRoundWithReset, kBetweenRounds };

constexpr uint32_t kTasksAllowed = 3, kLastPhase = 7, kLastShortMode = 13;
constexpr uint32_t kRoundFlags = 8;
constexpr int32_t kFollowRound = 4;

void EndSetup(X86Context& ctx) {
  guest::Call(ctx, sub_000413E0);
}
void NewRound(X86Context& ctx) {
  guest::Call(ctx, sub_00041390, {kRoundFlags});
}
void BetweenRounds(X86Context& ctx) {
  // While the phase is at most 7, this sets phase 6, zeroes the frame count and ending step, and
  // replaces kFlags with 8 plus the round-under-way bit.
  guest::Call(ctx, sub_000408C0, {kRoundFlags, 0});
}
void StageReset(X86Context& ctx) {
  guest::Call(ctx, sub_0003FDE0);
}

// On to the next stage, or to the ending when the flag byte asks for it.
void ContinueStep(X86Context& ctx) {
  const uint32_t phase = guest::Read32(kPhase);
  // Phases 0 to 2 do nothing here, although a caller may already have run StageReset.
  if (phase < 3 || phase > kLastPhase) return;
  if ((guest::Read8(kPhaseFlags) & kEndAtContinue) != 0) {
    // Overwrites the whole flag word, so bits set earlier are dropped before the ending phase
    // starts.
    SetWord(kFlags, 1);
    SetWord(kPhase, 7);
    SetWord(kFramesInPhase, 0);
    guest::Call(ctx, sub_000414C0);
    return;
  }
  guest::Call(ctx, sub_0005C760, {0});
  NewRound(ctx);
}

// True means the new round has been asked for, and the caller must then skip its stage reset and
// stage count.
bool StraightToRound(X86Context& ctx) {
  if ((guest::Read32(kFlags) & flag::kStraightToRound) == 0) return false;
  SetWord(kFollowUp, kFollowRound);
  NewRound(ctx);
  return true;
}

// Each step below returns true when it ran a known block, false when it
// handed the rest of the routine to an unknown table entry.
bool EndingStep(X86Context& ctx) {
  if (Word(kMode) != 2) {
    EndSetup(ctx);
    return true;
  }
  const uint32_t step = guest::Read32(kEndingStep);
  // Steps above 3 have no table entry; they count as handled, so the caller still returns
  // normally.
  if (step > 3) return true;
  switch (kEndingSteps.Case(step)) {
    case kEndingEnd:
      EndSetup(ctx);
      return true;
    case kResultMedia:
      guest::Call(ctx, sub_000412A0, {0});
      return true;
    case kTwoObjectScene:
      guest::Call(ctx, sub_00040700, {0});
      return true;
    default:
      kEndingSteps.Jump(ctx, step);
      return false;
  }
}

bool ModeStep(X86Context& ctx) {
  // Modes 2 to 9 become 0 to 7. The subtraction is unsigned, so mode 1 wraps to a huge index and
  // is dropped by the range test.
  const uint32_t index = guest::Read32(kMode) - 2;
  if (index > 7) return true;
  switch (kModeSteps.Case(index)) {
    case kResetAndContinue:
      StageReset(ctx);
      ContinueStep(ctx);
      return true;
    case kContinue:
      ContinueStep(ctx);
      return true;
    case kRoundOrContinue:
      if (!StraightToRound(ctx)) {
        StageReset(ctx);
        ContinueStep(ctx);
      }
      return true;
    case kRoundOrNextStage:
      if (!StraightToRound(ctx)) {
        // Counted before the reset and the calls after it, so they run with the new stage number.
        SetWord(kStageCounter, Word(kStageCounter) + 1);
        StageReset(ctx);
        guest::Call(ctx, sub_00040C60);
        BetweenRounds(ctx);
      }
      return true;
    case kAccounting:
      guest::Call(ctx, sub_00040C60);
      BetweenRounds(ctx);
      return true;
    default:
      kModeSteps.Jump(ctx, index);
      return false;
  }
}

bool ShortModeStep(X86Context& ctx) {
  const uint32_t mode = guest::Read32(kMode);
  if (mode > kLastShortMode) return true;
  // Indexed by the mode itself, without an offset: mode 0 reads the first byte, at 0x41850, and
  // mode 13 the last.
  const uint32_t entry = guest::ByteTableEntry(kShortModeBytes, mode);
  switch (kShortModeSteps.Case(entry)) {
    case kRoundWithReset:
      SetWord(kFollowUp, kFollowRound);
      StageReset(ctx);
      NewRound(ctx);
      return true;
    case kBetweenRounds:
      BetweenRounds(ctx);
      return true;
    default:
      kShortModeSteps.Jump(ctx, entry);
      return false;
  }
}

}  // namespace

GUEST_FUNCTION(00041620) {
  const uint32_t tasks = guest::Call(ctx, sub_0007C080);
  guest::Call(ctx, sub_0007A200, {game::heap::kGameHeap});
  // Mode 0 ends the set-up however many tasks are left, so this test has to come before the task
  // limit.
  if (Word(kMode) == 0) {
    EndSetup(ctx);
    return guest::Return(ctx);
  }
  // With four or more tasks the request flag stays set, so the step is still pending and can be
  // tried again later.
  if (tasks > kTasksAllowed) return guest::Return(ctx);
  guest::Call(ctx, sub_0007B600);
  // Cleared before the step runs, so a request that the step itself raises is not lost.
  guest::Write32(kFlags, guest::Read32(kFlags) & ~flag::kPhaseRequest);
  const uint32_t phase = guest::Read32(kPhase);
  if (phase > kLastPhase) return guest::Return(ctx);
  bool known = true;
  switch (kPhaseSteps.Case(phase)) {
    case kEnd:
      EndSetup(ctx);
      break;
    case kStageOrRound:
      if (guest::Call(ctx, sub_00040DE0) != 0) {
        BetweenRounds(ctx);
      } else {
        SetWord(kFollowUp, kFollowRound);
        // Puts back the scene stored by the ending check below, before the round starts and can
        // use it.
        guest::Write32(kSceneSelection, guest::Read32(kSavedScene));
        NewRound(ctx);
      }
      break;
    case kEndingSubStep:
      known = EndingStep(ctx);
      break;
    case kModeStep:
      known = ModeStep(ctx);
      break;
    case kShortModeStep:
      known = ShortModeStep(ctx);
      break;
    case kEndingCheck:
      if (guest::Call(ctx, sub_000411C0) == 0) {
        SetWord(kFollowUp, kFollowRound);
        NewRound(ctx);
        // Stored after the round call, so a selection changed by that call is the one kept.
        guest::Write32(kSavedScene, guest::Read32(kSceneSelection));
      }
      break;
    case kNothing:
      break;
    default:
      return kPhaseSteps.Jump(ctx, phase);
  }
  // After an unknown entry Jump has already dealt with the rest of the routine, and a second
  // Return must not follow.
  if (known) guest::Return(ctx);
}
