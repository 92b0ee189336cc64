/*
 * Finds the live blocks behind a snapshot's fields and copies bytes either way between a live
 * block and its copy block. A caller pairs a Kept, which names the field and its length word, with
 * a live address; Save and Restore then apply the same limit from Bytes. Nothing here allocates a
 * copy block or sets its length, so both must be in place before Save can move anything.
 */
#include "game/slot_data/kept_blocks.h"

#include <algorithm>
#include <cstring>

#include "game/heap/game_heap.h"
#include "game/slot_data/slot_data.h"
#include "runtime/cpu/guest_call.h"

namespace slot_data {

namespace {

uint32_t Usable(X86Context& ctx, uint32_t block) {
  return guest::Call(ctx, sub_0007A250, {block});
}

uint32_t Bytes(X86Context& ctx, const Kept& kept, uint32_t copy, uint32_t live) {
  if (copy == 0 || live == 0) return 0;
  uint32_t n = std::min(guest::Read32(kept.length), Usable(ctx, copy));
  // With a stored length of 100, a copy block of 112 and a live block now 64, 64 bytes move; an
  // array would move 100.
  if (kept.sized_by_live) n = std::min(n, Usable(ctx, live));
  return n;
}

}  // namespace

uint32_t ProgramMemory(uint32_t task) {
  return task == 0 ? 0 : guest::Read32(task + kProgramMemory);
}

uint32_t FirstBlockOf(uint32_t object) {
  return ProgramMemory(guest::Read32(object + game::actors::kActorModelLink));
}

uint32_t CompanionSource(uint32_t other, uint32_t field) {
  switch (field) {
    case companion::kProgram:
      return ProgramMemory(guest::Read32(other + other::kProgram));
    case companion::kArrayA:
      return guest::Read32(other + other::kArrayA);
    case companion::kArrayB:
      return guest::Read32(other + other::kArrayB);
    case companion::kBlockA:
      return guest::Read32(other + other::kBlockA);
    // Any field not listed is taken for block B, here and in CompanionKept, so a new field needs a
    // case in both.
    default:
      return guest::Read32(other + other::kBlockB);
  }
}

Kept CompanionKept(uint32_t record, uint32_t field) {
  switch (field) {
    case companion::kProgram:
      return {record + field, record + companion::kProgramLength, true};
    case companion::kArrayA:
      return {record + field, record + companion::kArrayALength, false};
    case companion::kArrayB:
      return {record + field, record + companion::kArrayBLength, false};
    case companion::kBlockA:
      return {record + field, record + companion::kBlockALength, true};
    default:
      return {record + field, record + companion::kBlockBLength, true};
  }
}

// A slot 3 equal to slot 0 names the same instance, so it is not kept a second time.
bool KeepsSlotThree(uint32_t object) {
  const uint32_t three = guest::Read32(object + SlotInstance(3));
  return three != 0 && three != guest::Read32(object + SlotInstance(0));
}

bool KeepsSlotThreeCompanion(uint32_t object) {
  const uint32_t three = guest::Read32(object + SlotCompanion(3));
  return three != 0 && three != guest::Read32(object + SlotCompanion(0));
}

// Slot 3 is reached by elimination, without a comparison; if slots 0 and 3 hold the same instance,
// the answer is 0.
uint32_t CurrentSlot(uint32_t object) {
  const uint32_t in_use = guest::Read32(object + game::actors::kActorInstance);
  const uint8_t sub_state = guest::Read8(object + game::actors::kActorState) & 0xF;
  if (sub_state == 0 || in_use == guest::Read32(object + SlotInstance(0))) return 0;
  return in_use == guest::Read32(object + SlotInstance(1)) ? 1 : 3;
}

void Save(X86Context& ctx, const Kept& kept, uint32_t live) {
  const uint32_t copy = guest::Read32(kept.field);
  if (const uint32_t n = Bytes(ctx, kept, copy, live))
    std::memmove(guest::Host(copy), guest::Host(live), n);
}

void Restore(X86Context& ctx, const Kept& kept, uint32_t live) {
  const uint32_t copy = guest::Read32(kept.field);
  if (const uint32_t n = Bytes(ctx, kept, copy, live))
    std::memmove(guest::Host(live), guest::Host(copy), n);
}

}  // namespace slot_data
