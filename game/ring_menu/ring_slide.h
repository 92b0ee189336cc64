// The slide of one side's ring to new slots, shared by the re-layout after a
// cursor move and the layouts after a confirmed pick: every visible entry
// from the start entry on, walking forward or backward, takes the next slot
// of a position table; hidden entries take none and keep their items.
#pragma once

#include <cstdint>

namespace ring_menu {

// x is negated when `mirrored`; `colour` also fades to the slot's shade.
// The walk may resume at step `walked` with slot `slot` next.
void SlideRing(uint32_t state_record, uint32_t view_record, uint32_t side, uint32_t start,
               bool forward, uint32_t ring, bool mirrored, bool colour, uint32_t frames,
               uint32_t walked = 0, uint32_t slot = 0);

}  // namespace ring_menu
