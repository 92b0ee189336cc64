// ControlBlock: the record through which a script-driven character is
// steered. It lies at environment word +20 (for a program, the start of its
// shared area); the core family's bodies, its character tests and the two
// character steps all share it, so its layout is written down once, here.
//
//   +0  u32 flags (bit 1 guard decision taken, bit 3 event toggle, bit 4
//       event pending, bit 13 the answer of overridden level lookups; the
//       rest belong to the character steps). 0x1020 after a reset.
//   +4  u32 mode flags of the character steps
//   +8  u16 behaviour state (0 = start)
//   +10 byte counter; +11 byte counter of reaction frames (a reset keeps it)
//   +12 u32 the acting ActorRecord
//   +16 u32 random seed; +20 u32 request bits / input word (both survive a reset)
//   +24 u16 frame countdown of the loop and wait commands (0 = idle)
//   +26 u16 frame counter of the character steps
//   +28 s16 state timer, +30 half start timer, +32 action index, +34 distance band
//   +36 byte, +37 bit 0: override bits of the level lookup
//   +44 u32 x 3: table addresses (+48 three distances, +52 per-level timer pairs)
//   +56 u32 x 9: level tables of 16 bytes
//   +92 InputRecorder (24 bytes)
#pragma once

#include <cstdint>

#include "game/match_setup/setup_block.h"
#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"

GUEST_DECLARE(000D80B0);  // (env, cb): reset
GUEST_DECLARE(000D8120);  // (env, cb): level tables
GUEST_DECLARE(000D8180);  // (cb, key): level lookup

namespace game::script::character {

namespace cb {
constexpr uint32_t kFlags = 0, kModes = 4, kState = 8, kCounter = 10, kReactionFrames = 11,
                   kActor = 12, kSeed = 16, kRequests = 20, kCountdown = 24, kFrames = 26,
                   kTimer = 28, kHalfTimer = 30, kAction = 32, kBand = 34, kOverrides = 36,
                   kTables = 44, kDistances = 48, kTimerPairs = 52, kLevelTables = 56,
                   kRecorder = 92;
constexpr uint32_t kLevelTableCount = 9;
constexpr uint32_t kResetFlags = 0x1020;
}  // namespace cb

// The game's tables that the set-up stores in the block.
constexpr uint32_t kTablesAddress = 0x9BECE8, kDistancesAddress = 0x99427C,
                   kTimerPairsAddress = 0x994290, kLevelTablesAddress = 0x9942D0;

// MatchRecord: the record at [0x9C1F44]; word +28 is the level value.
constexpr uint32_t kMatchRecordPointer = match_setup::kMatchRecord;
constexpr uint32_t kMatchLevel = 28;

inline guest::Ref<uint32_t> Flags(uint32_t block) {
  return guest::At<uint32_t>(block + cb::kFlags);
}
inline guest::Ref<uint32_t> Requests(uint32_t block) {
  return guest::At<uint32_t>(block + cb::kRequests);
}

// The level value, 0 without a match record.
inline int32_t LevelValue() {
  const uint32_t record = guest::Read32(kMatchRecordPointer);
  return record == 0 ? 0 : static_cast<int32_t>(guest::Read32(record + kMatchLevel));
}

// The block's random numbers (the match set-up's generator on seed +16).
uint32_t Random(X86Context& ctx, uint32_t block);
uint32_t RandomBetween(X86Context& ctx, uint32_t block, uint32_t lo, uint32_t hi);
inline uint32_t RandomByte(X86Context& ctx, uint32_t block) {
  return Random(ctx, block) & 0xFF;
}

// The level lookup of `key`.
int32_t LevelLookup(X86Context& ctx, uint32_t block, uint32_t key);

// A chance of `key`: the lookup first, then one random byte, which must lie
// below it.
inline bool Chance(X86Context& ctx, uint32_t block, uint32_t key) {
  const int32_t c = LevelLookup(ctx, block, key);
  return static_cast<int32_t>(RandomByte(ctx, block)) < c;
}

}  // namespace game::script::character
