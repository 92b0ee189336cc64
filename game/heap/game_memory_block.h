// The game's one block of contiguous guest memory. The GameHeap and the
// engine's arenas are cut from it by bump allocation; nothing is given back.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace game::memory_block {

constexpr uint32_t kSize = 0x2600000;     // 38 MiB
constexpr uint32_t kEnd = 0x9A40CC;       // u32: first byte after the block
constexpr uint32_t kCursor = 0x9A40D0;    // u32: next free byte
constexpr uint32_t kReserved = 0x9A40D4;  // u32: 1 once the block exists

}  // namespace game::memory_block

GUEST_DECLARE(00033AA0);  // GameMemoryReserve()
GUEST_DECLARE(00034060);  // GameMemoryTake(size, alignment) -> address
GUEST_DECLARE(00033A60);  // sets the cursor (address) -> address
GUEST_DECLARE(00033A80);  // -> cursor
GUEST_DECLARE(00033A70);  // -> end
GUEST_DECLARE(00033A90);  // -> block size
