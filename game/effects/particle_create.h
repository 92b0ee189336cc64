// The particle creator's arguments, for the effect routines that make
// particles: they are pushed for the creator's entries.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_function.h"

namespace game::effects {

// Floats travel as their 32-bit patterns, as on the guest stack.
struct NewParticle {
  uint32_t pred = 0, list = 0, bank = 0, flags = 0, texture_set = 0, program = 0, life = 0;
  uint32_t position[3] = {}, velocity[3] = {};
  uint32_t size = 0, gravity = 0, drag = 0, marker = 0, owner = 0, run_now = 0;
};

// Takes a record linked after `pred` (or at the head of the list), fills it
// and returns it, or 0 when no record could be had: a call of the creator
// (sub_0002B300) with the 19 arguments.
uint32_t CreateParticle(X86Context& ctx, const NewParticle& n);

// The same through the spawn step's front end (sub_0002B550), which takes
// the 17 arguments without `pred` and `run_now` (no predecessor, run at once).
uint32_t SpawnParticle(X86Context& ctx, const NewParticle& n);

// A particle's end as its owner sees it: the owner's death hook runs on the
// intact record, then the owner's live count drops.
void TellOwnerOfDeath(X86Context& ctx, uint32_t p);

}  // namespace game::effects

GUEST_DECLARE(0002B300);  // the creator, 19 arguments
GUEST_DECLARE(0002B550);  // the spawn step's front end, 17 arguments
GUEST_DECLARE(0002B4B0);  // (pred, group, bank, index, run now) -> particle or 0
GUEST_DECLARE(0002B5C0);  // (group, bank, index) -> particle or 0
