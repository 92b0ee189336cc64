// The game image's own tables behind the fighters' steps, checked against
// the player's game when it is in "assets" (skipped otherwise): every entry
// of a table with known bodies names one of them, and every table whose
// bodies are known by their order holds that many distinct bodies inside its
// routine.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/harness/game_image.h"
#include "tests/harness/guest_test.h"

namespace {

using ActorImageTables = harness::GameImageTest;

TEST_F(ActorImageTables, EveryEntryNamesAKnownBody) {
  struct Table {
    uint32_t address, entries;
    std::set<uint32_t> bodies;
  } tables[] = {
      {0x4FE0C, 5, {0x4FCE9, 0x4FD0B, 0x4FD2D, 0x4FD4E, 0x4FD77}},
      {0x4FF8C, 5, {0x4FE3A, 0x4FE5C, 0x4FE7E, 0x4FE9F, 0x4FEC8}},
      {0x5A3FC,
       15,
       {0x5A2A2, 0x5A2DA, 0x5A2E7, 0x5A2FC, 0x5A309, 0x5A326, 0x5A333, 0x5A381, 0x5A39D, 0x5A3AA,
        0x5A3B7, 0x5A3C4, 0x5A3D1, 0x5A3E2, 0x5A3EF}},
  };
  for (const Table& t : tables) {
    for (uint32_t i = 0; i < t.entries; ++i) {
      const uint32_t entry = guest::Read32(t.address + 4 * i);
      EXPECT_TRUE(t.bodies.count(entry)) << std::hex << t.address << "[" << i << "] = " << entry;
    }
  }
}

TEST_F(ActorImageTables, RankedTablesHoldTheirBodiesInsideTheirRoutine) {
  struct Table {
    uint32_t address, entries, bodies, begin, end;
  } tables[] = {
      {0x5A0D4, 4, 4, 0x5A030, 0x5A0D4},    // visibility by port
      {0x537B4, 11, 10, 0x53680, 0x537B4},  // ring directions
      {0x69E78, 10, 10, 0x69A00, 0x69E78},  // command input kinds
  };
  for (const Table& t : tables) {
    std::set<uint32_t> distinct;
    for (uint32_t i = 0; i < t.entries; ++i) {
      const uint32_t entry = guest::Read32(t.address + 4 * i);
      EXPECT_TRUE(entry >= t.begin && entry < t.end) << std::hex << t.address << "[" << i << "]";
      distinct.insert(entry);
    }
    EXPECT_EQ(distinct.size(), t.bodies) << std::hex << t.address;
  }
}

}  // namespace
