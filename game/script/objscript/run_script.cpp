/*
 * Calls the family an instruction's op byte selects; its result is the next instruction's address,
 * and 0 stops the loop.
 */
#include "game/script/objscript/run_script.h"

#include "game/script/objscript/records.h"
#include "runtime/cpu/guest_call.h"

namespace game::script::objscript {

uint32_t Step(X86Context& ctx, uint32_t g, uint32_t t, uint32_t ip) {
  // Entries are 4 bytes wide: op byte 3 reads kFamilyTable + 12.
  const uint32_t family = guest::Read32(kFamilyTable + 4 * guest::Read8(ip));
  return guest::CallAddress(ctx, family, {g, t, ip});
}

void RunScript(X86Context& ctx, uint32_t g, uint32_t t, uint32_t ip) {
  while (ip != 0) ip = Step(ctx, g, t, ip);
}

}  // namespace game::script::objscript
