// Round control: the round-control script's record filled from the match
// set-up before each round (who plays, the deciding round, the time limit,
// copies of set-up words), and two small routines of the match flow: the
// start of the match-flow program and a posted event.
#include "game/match_setup/neighbours.h"
#include "game/match_setup/stage_sequences.h"
#include "game/script/runner.h"
#include "runtime/cpu/image_table.h"

// The light-fade slots' routine (game/actors/light_fade_slots.cpp).
GUEST_DECLARE(0004FBB0);  // (record, value) -> the data of the slots' task started, or 0

using namespace match_setup;

namespace {

// RoundControlRecord.
namespace round {
constexpr uint32_t kFlags = 0, kCounterA = 4, kCounterB = 8, kCounterC = 12, kTimeLimit = 16;
constexpr uint32_t kProgress = 20, kRound = 24, kLevel = 28, kCopyA = 32, kNegativeRound = 36;
constexpr uint32_t kCopyB = 40, kWord44 = 44, kWord48 = 48;
}  // namespace round
namespace round_flag {
constexpr uint32_t kPort0 = 0x20, kPort1 = 0x40;
constexpr uint32_t kOnly0 = 0x10000, kOnly1 = 0x20000, kBoth = 0x40000, kNeither = 0x80000;
constexpr uint32_t kDeciding = 0x100000, kUncounted = 0x200000, kSticky = 0x400000;
}  // namespace round_flag
constexpr int32_t kNegativeMark = 3;

constexpr uint32_t kFlowProgram = 0x142A0C, kFlowPriority = 3;
constexpr uint32_t kPostedEvent = 0x4000;

constexpr uint32_t kLimitBodies[] = {0x49E8F, 0x49E98, 0x49EA1, 0x49EA6, 0x49EAF, 0x49EB8};
constexpr int32_t kLimits[] = {1200, 2400, 3600, 5400, 60, -1};
constexpr guest::JumpTable kLimitCases{"round time limits", 0x49F08, kLimitBodies};
constexpr uint32_t kLastSetting = 6;

constexpr int32_t kStoryLimit = 3600;
constexpr uint8_t kTopLevelBit = 0x2, kNoLimitBit = 0x20;

bool LevelMode(int32_t mode) {
  return mode == 2 || mode == 5 || mode == 6 || mode == 7 || mode == 9;
}

// False when a table entry ran someone else's code in place of the rest.
bool Rebuild(X86Context& ctx, uint32_t r, uint32_t v) {
  const int32_t mode = Word(kMode);
  if (LevelMode(mode)) guest::Call(ctx, sub_0005C820, {0, guest::Read32(r + round::kRound)});
  const bool on = Word(kOptionSwitch) != 0;
  const uint8_t bits = guest::Read8(kRoundOptionBits);
  if (on && (bits & kTopLevelBit) != 0) SetWord(kDifficulty, 255);

  uint32_t flags = (guest::Read32(r + round::kFlags) & round_flag::kSticky) != 0 || v == 0
                       ? round_flag::kSticky
                       : 0;
  const bool a = StateOf(PortRecord(0)) == kPlaying;
  bool b = StateOf(PortRecord(1)) == kPlaying;
  if (mode == 7) {
    flags |= round_flag::kNeither;
    b = true;
  } else if (a && b) {
    flags |= round_flag::kBoth | round_flag::kPort0 | round_flag::kPort1;
  } else if (a) {
    flags |= round_flag::kOnly0 | round_flag::kPort0;
  } else if (b) {
    flags |= round_flag::kOnly1 | round_flag::kPort1;
  } else {
    flags |= round_flag::kNeither;
  }
  const int32_t counter = Word(r + round::kRound);
  if (counter < 0)
    flags |= round_flag::kUncounted;
  else if (counter + 1 >= 2 * Word(kPicksPerPort) - 1)
    flags |= round_flag::kDeciding;
  guest::Write32(r + round::kFlags, flags);
  if (a) guest::Call(ctx, sub_0005A1F0, {PortRecord(0), 0});
  if (b) guest::Call(ctx, sub_0005A1F0, {PortRecord(1), 0});

  const uint32_t setting = guest::Read32(kTimeSetting);
  if (setting <= kLastSetting) {
    const int c = kLimitCases.Case(setting);
    if (c == guest::JumpTable::kUnknown) {
      kLimitCases.Jump(ctx, setting);
      return false;
    }
    SetWord(r + round::kTimeLimit, kLimits[c]);
  }
  if (mode == 5) SetWord(r + round::kTimeLimit, kStoryLimit);
  if (on && (bits & kNoLimitBit) != 0) SetWord(r + round::kTimeLimit, -1);
  if (mode != 4) SetWord(r + round::kLevel, Word(kDifficulty));
  SetWord(r + round::kCopyA, Word(kRoundCopyA));
  if (mode == 6) SetWord(r + round::kTimeLimit, kStoryLimit);
  return true;
}

}  // namespace

// (R, V) -> 0: the record's flags and derived fields.
GUEST_FUNCTION(00049D40) {
  if (!Rebuild(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1))) return;
  ctx.eax = 0;
  guest::Return(ctx);
}

// (R, V) -> the round task: the record initialised for a new round.
GUEST_FUNCTION(00049F30) {
  const uint32_t r = guest::Arg(ctx, 0), v = guest::Arg(ctx, 1);
  for (uint32_t w :
       {round::kCounterA, round::kCounterB, round::kCounterC, round::kRound, round::kNegativeRound})
    SetWord(r + w, 0);
  SetWord(r + round::kProgress, Word(kStageCounter));
  const int32_t mode = Word(kMode);
  if (mode == 8 || mode == 9) {
    SetWord(r + round::kRound, Word(kRoundNumber));
    if (Word(kRoundNumber) < 0) SetWord(r + round::kNegativeRound, kNegativeMark);
  }
  guest::Call(ctx, sub_00049D40, {r, v});
  SetWord(r + round::kWord44, 0);
  SetWord(r + round::kWord48, 0);
  SetWord(r + round::kCopyB, Word(kRoundCopyB));
  ctx.eax = guest::Call(ctx, sub_0004FBB0, {r, v});
  guest::Return(ctx);
}

// (): starts the match-flow program and runs its first frame at once.
GUEST_FUNCTION(00049FA0) {
  SetWord(kFlags, Word(kFlags) | static_cast<int32_t>(flag::kScriptStarted));
  const uint32_t task = guest::Call(ctx, sub_000DC4C0, {kFlowProgram, kFlowPriority, 0});
  if (task != 0) guest::Call(ctx, sub_0007BED0, {task});
  guest::Return(ctx);
}

// (event) -> the broadcast's result: the event posted to every task.
GUEST_FUNCTION(00049FD0) {
  guest::Write32(kBroadcastParameter, guest::Arg(ctx, 0));
  ctx.eax = guest::Call(ctx, sub_0007BF50, {kPostedEvent});
  guest::Return(ctx);
}
