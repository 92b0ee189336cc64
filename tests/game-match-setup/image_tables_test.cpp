// The game image's own set-up tables, checked against the player's game when
// it is in "assets" (skipped otherwise): every entry names one of the blocks
// its routine knows, and the tables whose blocks are known only by their
// order in the routine's code name as many distinct blocks as the routine
// tells apart.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "runtime/cpu/image_table.h"
#include "tests/harness/game_image.h"
#include "tests/harness/guest_test.h"

namespace {

using SetupImageTables = harness::GameImageTest;

struct KnownTable {
  const char* name;
  uint32_t jump_table, byte_table;  // byte_table 0: indexed directly
  uint32_t first, last;             // the index range the routine reads
  std::set<uint32_t> blocks;
};

TEST_F(SetupImageTables, EveryEntryNamesABlockOfItsRoutine) {
  const KnownTable tables[] = {
      {"phase steps",
       0x417F8,
       0,
       0,
       7,
       {0x41670, 0x4167E, 0x416B2, 0x416ED, 0x4177F, 0x417C7, 0x417F5}},
      {"ending steps", 0x41818, 0, 0, 3, {0x41670, 0x416D1, 0x416DF}},
      {"mode steps", 0x41828, 0, 0, 7, {0x41705, 0x4170F, 0x4171D, 0x41724, 0x4176A}},
      {"short-mode steps", 0x41848, 0x41850, 0, 13, {0x41797, 0x417B9}},
      {"join reactions by phase", 0x4089C, 0, 0, 6, {0x40805, 0x4082D, 0x4084C, 0x4086A, 0x4089B}},
      {"last player gone", 0x40994, 0x4099C, 0, 6, {0x40918, 0x4095B}},
      {"last player gone by mode", 0x409A4, 0x409AE, 2, 9, {0x40933, 0x4095B, 0x4095C}},
      {"pad merge", 0x40F30, 0x40F37, 1, 7, {0x40E6E, 0x40F2C}},
      {"pause step", 0x414B0, 0x414B7, 1, 7, {0x41459, 0x414A0}},
      {"levels",
       0x3FB40,
       0,
       0,
       7,
       {0x3FAE4, 0x3FAEB, 0x3FAF2, 0x3FAF9, 0x3FB00, 0x3FB07, 0x3FB0E, 0x3FB15}},
      {"join routines", 0x5D57C, 0, 0, 7, {0x5CFA0, 0x5D0A0, 0x5D170, 0x5D310, 0x5D3F0}},
  };
  for (const KnownTable& t : tables) {
    for (uint32_t i = t.first; i <= t.last; ++i) {
      const uint32_t index = t.byte_table ? guest::ByteTableEntry(t.byte_table, i) : i;
      const uint32_t entry = guest::Read32(t.jump_table + 4 * index);
      EXPECT_TRUE(t.blocks.count(entry)) << t.name << " " << i << ": " << std::hex << entry;
    }
  }
}

TEST_F(SetupImageTables, RankedTablesNameEveryBlockOfTheirRoutine) {
  struct Ranked {
    guest::JumpTable table;
    int blocks;
  };
  const Ranked tables[] = {
      {guest::JumpTable::Ranked("task states", 0x41A1C, 5, 0x418B0, 0x41A1C), 5},
      {guest::JumpTable::Ranked("port states", 0x59938, 5, 0x59670, 0x59938), 5},
      {guest::JumpTable::Ranked("join reactions", 0x5994C, 12, 0x59670, 0x59938), 6},
      {guest::JumpTable::Ranked("lost rounds", 0x59AC4, 8, 0x59A00, 0x59AC4), 4},
  };
  for (const Ranked& r : tables) EXPECT_EQ(r.table.Cases(), r.blocks) << r.table.name();
  for (uint32_t state = 0; state <= 241; ++state)
    EXPECT_LT(guest::ByteTableEntry(0x41A30, state), 5u) << "task state " << state;
}

}  // namespace
