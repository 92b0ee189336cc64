// The scene's share of the entry lists: four kind numbers reserved at
// start-up, the draw-pass masks by pass number, and two entry handlers (the
// light set-up and the draw of the entry's scene node).
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace game::scene::entry_kinds {

constexpr uint32_t kKindNode = 0x14C81C;  // +4 count byte, +12 pass masks by pass
constexpr uint32_t kPassMasks = 0x14C828;
constexpr uint32_t kKinds = 0x9C3B58;  // four bytes: base + 3, base, base + 1, base + 2
constexpr uint32_t kEntryObject = 40;  // EntryRecord +40

}  // namespace game::scene::entry_kinds

GUEST_DECLARE(000272D0);  // (registry) -> base + 3
GUEST_DECLARE(00027390);  // (n) -> the pass mask of pass n
GUEST_DECLARE(00027300);  // (object): drops one reference
GUEST_DECLARE(00027340);  // (entry): light set-up
GUEST_DECLARE(00027360);  // (entry, n): draws the entry's scene node for pass n
