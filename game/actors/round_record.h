// RoundRecord: the match script's record of the round, which the round
// results and the end-of-round sequence read and write.
//
//   +0  result flags (below)     +8  step selector (3..6 dispatched; 1, 8, 9)
//   +16 round timer in frames (negative: no limit, stays -1)
//   +24 round counter (-1: a deciding round)     +36 2, or 3 in a deciding round
//   +52, +56 message code and argument of message 0x100
#pragma once

#include <cstdint>

#include "game/match_setup/setup_block.h"
#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_function.h"

namespace game::actors::round {

constexpr uint32_t kFlags = 0, kStep = 8, kTimer = 16, kCounter = 24, kRounds = 36,
                   kMessageCode = 52, kMessageArgument = 56;
// Result flags.
constexpr uint32_t kSide0Recorded = 0x20, kSide1Recorded = 0x40, kEvenTimeOut = 0x80,
                   kDoubleKnockOut = 0x100, kSide1Lost = 0x200, kSide0Lost = 0x400,
                   kTimeOut = 0x800, kRingOut = 0x1000, kPerfect = 0x2000, kSide1LostMatch = 0x4000,
                   kSide0LostMatch = 0x8000, kMeterSide0 = 0x10000, kMeterSide1 = 0x20000,
                   kStreakRules = 0x40000, kRandomDecider = 0x80000;

// SetupBlock words.
constexpr uint32_t kMode = 0x9C18F0, kMeter = 0x9C1930, kRoundsToLose = 0x9C1938,
                   kRoundNumber = 0x9C1950, kRewards = 0x9C1F68;
constexpr uint32_t kSides = match_setup::kActorTable;  // ActorTable slots 0 and 1
constexpr uint32_t kPortRecords = 0x9C1984, kPortRecordSize = 368;

// One of the four screen effects of the round's end (1..4) on the current
// display record.
void ScreenEffect(X86Context& ctx, int effect);

}  // namespace game::actors::round

GUEST_DECLARE(0004A070);  // (R) -> the counted-down round timer
GUEST_DECLARE(0004A730);  // (R, freeze) -> 5 when the round ended now, else -1
GUEST_DECLARE(0004A1A0);  // (R, 0) one frame of the end-of-round sequence
GUEST_DECLARE(0004A090);  // (R, actor) -> the end-of-round sequence word
