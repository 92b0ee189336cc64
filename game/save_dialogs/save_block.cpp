// Sealing and checking stored save blocks, and the removal handlers the
// storage units run when a unit is pulled out.
#include "game/save_dialogs/save_block.h"

#include "game/save_dialogs/save_dialogs.h"
#include "runtime/cpu/guest_call.h"

namespace game::save_dialogs {

uint32_t ByteSum(uint32_t buffer, uint32_t count) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < count; ++i) sum += guest::Read8(buffer + i);
  return sum;
}

void SealBlock(uint32_t block, uint32_t size) {
  const uint32_t at = SumOffset(size);
  guest::Write32(block + at, ByteSum(block, at));
}

bool BlockIntact(uint32_t block, uint32_t size) {
  const uint32_t at = SumOffset(size);
  return guest::Read32(block + at) == ByteSum(block, at);
}

}  // namespace game::save_dialogs

namespace {

using namespace game::save_dialogs;

// A removed unit forgets its flags; its status says whether an operation was
// cut short (24) or the unit simply went away (22, or 23 with flag bit 1).
void Removed(uint32_t flags_word, uint32_t status_word) {
  const uint32_t flags = guest::Read32(flags_word);
  guest::Write32(flags_word, 0);
  guest::Write32(status_word, (flags & 4) ? 24 : 22 + ((flags >> 1) & 1));
}

}  // namespace

GUEST_FUNCTION(000BEFB0) {
  Removed(kUnitFlags[0], kUnitStatus[0]);
  guest::Return(ctx);
}

GUEST_FUNCTION(000BEFE0) {
  Removed(kUnitFlags[1], kUnitStatus[1]);
  guest::Return(ctx);
}
