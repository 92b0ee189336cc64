// The game memory block for tests that start the game's memory as the game
// does. The block is reserved once per process and its cursor only moves
// forward, so a test binary running many tests in one process would take
// from where the previous test stopped and soon run past the block's end.
#pragma once

#include "game/heap/game_memory_block.h"
#include "runtime/cpu/guest_memory.h"

namespace harness {

// Rewinds the cursor of an already reserved block to the block's start, as
// a fresh process has it just after the reservation; a block not reserved
// yet is left for the game's own set-up.
inline void RewindGameMemoryBlock() {
  namespace block = game::memory_block;
  if (guest::Read32(block::kReserved) != 0)
    guest::Write32(block::kCursor, guest::Read32(block::kEnd) - block::kSize);
}

}  // namespace harness
