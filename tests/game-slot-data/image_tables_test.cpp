// The game image's own slot-data tables, checked against the player's game
// when it is in "assets" (skipped otherwise): each names as many distinct
// blocks of its routine as the routine tells apart, and every task state
// maps onto the task's jump table.
#include <gtest/gtest.h>

#include <string>

#include "runtime/cpu/image_table.h"
#include "tests/harness/game_image.h"
#include "tests/harness/guest_test.h"

namespace {

using SlotDataImageTables = harness::GameImageTest;

TEST_F(SlotDataImageTables, RankedTablesNameEveryBlockOfTheirRoutine) {
  struct Ranked {
    guest::JumpTable table;
    uint32_t entries;
    int blocks;
  };
  const Ranked tables[] = {
      {guest::JumpTable::Ranked("task states", 0x5C4EC, 5, 0x5C480, 0x5C4EC), 5, 5},
      {guest::JumpTable::Ranked("step states", 0x5C0F4, 6, 0x5C030, 0x5C0F4), 6, 3},
      {guest::JumpTable::Ranked("filter states", 0x5C1D4, 6, 0x5C110, 0x5C1D4), 6, 4},
  };
  for (const Ranked& r : tables) {
    EXPECT_EQ(r.table.Cases(), r.blocks) << r.table.name();
    for (uint32_t i = 0; i < r.entries; ++i)
      EXPECT_NE(r.table.Case(i), guest::JumpTable::kUnknown) << r.table.name() << " " << i;
  }
  for (uint32_t state = 0; state <= 241; ++state)
    EXPECT_LT(guest::ByteTableEntry(0x5C500, state), 5u) << "task state " << state;
}

}  // namespace
