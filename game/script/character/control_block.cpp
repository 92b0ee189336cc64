// The ControlBlock's reset, its table set-up and the level lookup.
#include "game/script/character/control_block.h"
#include "game/match_setup/neighbours.h"

#include "game/script/script.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

namespace game::script::character {

namespace {

// The lookup's pairs: an override bit (byte +36 bits 0..7, then byte +37
// bit 0) and a level-table word.
constexpr uint32_t kFifthPairKey = 16;
constexpr uint32_t kNoPair = 0xD82F0;

// Keys 1..8 reach the first four pairs through one jump table, keys 32..256
// the last four through a byte table and a second jump table.
constexpr uint32_t kLowBodies[] = {0xD81A4, 0xD81C6, 0xD81E8, 0xD820A, kNoPair};
constexpr guest::JumpTable kLowKeys{"level lookup keys 1..8", 0xD82F8, kLowBodies};
constexpr uint32_t kHighBodies[] = {0xD8266, 0xD8284, 0xD82A2, 0xD82D2, kNoPair};
constexpr guest::JumpTable kHighKeys{"level lookup keys 32..256", 0xD8318, kHighBodies};
constexpr uint32_t kHighKeyBytes = 0xD830C;  // indexed by the key itself

constexpr int kNone = -2;

int32_t PairValue(uint32_t block, uint32_t pair) {
  const uint32_t override_byte = guest::Read8(block + cb::kOverrides + pair / 8);
  if (override_byte >> (pair % 8) & 1) return (Flags(block) & 0x2000) ? 0xFF : 0;
  const uint32_t table = guest::Read32(block + cb::kLevelTables + 4 * pair);
  // Tables not set up yet: nothing to read, and no chance succeeds.
  if (table == 0) return 0;
  return guest::Read8(table + static_cast<uint32_t>(LevelValue() >> 4));
}

}  // namespace

uint32_t Random(X86Context& ctx, uint32_t block) {
  return guest::Call(ctx, sub_0003FA60, {block});
}

uint32_t RandomBetween(X86Context& ctx, uint32_t block, uint32_t lo, uint32_t hi) {
  return guest::Call(ctx, sub_0003FA90, {block, lo, hi});
}

int32_t LevelLookup(X86Context& ctx, uint32_t block, uint32_t key) {
  return static_cast<int32_t>(guest::Call(ctx, sub_000D8180, {block, key}));
}

}  // namespace game::script::character

using namespace game::script::character;

GUEST_FUNCTION(000D80B0) {
  const uint32_t env = guest::Arg(ctx, 0), block = guest::Arg(ctx, 1);
  guest::Write32(block + cb::kFlags, cb::kResetFlags);
  guest::Write32(block + cb::kModes, 0);
  guest::Write16(block + cb::kState, 0);
  guest::Write8(block + cb::kCounter, 0);
  guest::Write32(block + cb::kActor,
                 game::script::R(game::script::Bank0(env), 14 /* the acting ActorRecord */));
  guest::Fill(block + cb::kCountdown, 0, cb::kRecorder - cb::kCountdown);
  ctx.eax = block;
  guest::Return(ctx);
}

GUEST_FUNCTION(000D8120) {
  const uint32_t block = guest::Arg(ctx, 1);
  guest::Write32(block + cb::kTables, kTablesAddress);
  guest::Write32(block + cb::kDistances, kDistancesAddress);
  guest::Write32(block + cb::kTimerPairs, kTimerPairsAddress);
  for (uint32_t i = 0; i < cb::kLevelTableCount; ++i)
    guest::Write32(block + cb::kLevelTables + 4 * i, kLevelTablesAddress + 16 * i);
  ctx.eax = block;
  guest::Return(ctx);
}

GUEST_FUNCTION(000D8180) {
  const uint32_t block = guest::Arg(ctx, 0), key = guest::Arg(ctx, 1);
  int pair = kNone;
  if (key == kFifthPairKey) {
    pair = 4;
  } else if (key >= 1 && key <= 8) {
    const int c = kLowKeys.Case(key - 1);
    if (c == guest::JumpTable::kUnknown) return kLowKeys.Jump(ctx, key - 1);
    if (kLowBodies[c] != kNoPair) pair = c;
  } else if (key >= 32 && key <= 256) {
    const uint32_t index = guest::ByteTableEntry(kHighKeyBytes, key);
    const int c = kHighKeys.Case(index);
    if (c == guest::JumpTable::kUnknown) return kHighKeys.Jump(ctx, index);
    if (kHighBodies[c] != kNoPair) pair = 5 + c;
  }
  ctx.eax = pair == kNone ? key : static_cast<uint32_t>(PairValue(block, pair));
  guest::Return(ctx);
}
