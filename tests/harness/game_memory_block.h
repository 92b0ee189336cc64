// The game memory block for tests that start the game's memory as the game
// does. The block is reserved once per process and its cursor only moves
// forward, so a test binary running many tests in one process would take
// from where the previous test stopped and soon run past the block's end.
#pragma once

#include "game/heap/game_memory_block.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/memory.h"

namespace harness {

// Rewinds the cursor of an already reserved block to the block's start, as
// a fresh process has it just after the reservation; a block not reserved
// yet is left for the game's own set-up.
inline void RewindGameMemoryBlock() {
  namespace block = game::memory_block;
  if (guest::Read32(block::kReserved) != 0)
    guest::Write32(block::kCursor, guest::Read32(block::kEnd) - block::kSize);
}

// Gives a reserved block back and forgets it, so that the next reservation
// meets the contiguous memory a fresh process has (a test of a failed
// reservation runs again under --gtest_repeat).
inline void ReleaseGameMemoryBlock() {
  namespace block = game::memory_block;
  if (guest::Read32(block::kReserved) == 0) return;
  mem::FreeContiguous(guest::Read32(block::kEnd) - block::kSize);
  for (uint32_t word : {block::kReserved, block::kCursor, block::kEnd}) guest::Write32(word, 0);
}

}  // namespace harness
