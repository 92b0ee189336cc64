// Granting unlocks. The five characters unlock one at a time in a fixed
// order: a match only ever earns the first one still locked, so an event for
// a later character counts for nothing until its predecessors are unlocked.
// The sixteen further unlocks come one per event in the image's order; after
// the last the counter stays at -1.
#include "game/modes/modes.h"
#include "game/modes/unlocks.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

namespace game::modes {

namespace {

struct Character {
  uint8_t unlocked_bit;
  uint32_t event_bit;
};
constexpr Character kCharacterOrder[] = {
    {0x04, 0x02}, {0x08, 0x04}, {0x01, 0x08}, {0x02, 0x10}, {0x10, 0x20}};
constexpr uint32_t kFurtherUnlockEvent = 0x01;
constexpr int32_t kFurtherUnlockSlots = 16;

constexpr guest::JumpTable kFurtherBits = guest::JumpTable::Ranked(
    "further unlock bits", 0x7D100, kFurtherUnlockSlots, kUnlockCodeBegin, kUnlockCodeEnd);

int32_t GrantCharacter(uint32_t events) {
  const uint8_t unlocked = guest::Read8(kUnlockedCharacters);
  for (int32_t kind = 0; kind < 5; ++kind) {
    const Character& c = kCharacterOrder[kind];
    if (unlocked & c.unlocked_bit) continue;
    if ((events & c.event_bit) == 0) return -1;
    guest::Write8(kUnlockedCharacters, unlocked | c.unlocked_bit);
    return kind;
  }
  return -1;
}

// The n-th further unlock sets bits 0x01 and 0x02 of the second word, then
// bits 0x01 to 0x2000 of the first.
void SetFurtherBit(X86Context& ctx, int32_t n) {
  const int rank = kFurtherBits.CaseOrTrap(ctx, static_cast<uint32_t>(n));
  const uint32_t word = rank < 2 ? kFurtherUnlocks + 4 : kFurtherUnlocks;
  const uint32_t bit = rank < 2 ? 1u << rank : 1u << (rank - 2);
  guest::Write32(word, guest::Read32(word) | bit);
}

int32_t GrantFurther(X86Context& ctx, uint32_t events) {
  if ((events & kFurtherUnlockEvent) == 0) return -1;
  const int16_t n = static_cast<int16_t>(guest::Read16(kFurtherUnlockCount));
  if (n < 0) return -1;
  if (n >= kFurtherUnlockSlots) {
    guest::Write16(kFurtherUnlockCount, 0xFFFF);
    return -1;
  }
  guest::Write16(kFurtherUnlockCount, static_cast<uint16_t>(n + 1));
  SetFurtherBit(ctx, n);
  return n;
}

}  // namespace

Unlocks GrantUnlocks(X86Context& ctx) {
  Unlocks u;
  const uint32_t events = guest::Read32(kUnlockEvents);
  if (events == 0) return u;
  u.kind = GrantCharacter(events);
  u.further = GrantFurther(ctx, events);
  return u;
}

}  // namespace game::modes
