// The stage sequences', ring task's and round control's tables, checked
// against the player's game when it is in "assets" (skipped otherwise):
// every entry the routines read names one of the bodies they know.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "runtime/cpu/image_table.h"
#include "tests/harness/game_image.h"
#include "tests/harness/guest_test.h"

namespace {

using SequenceImageTables = harness::GameImageTest;

struct KnownTable {
  const char* name;
  uint32_t jump_table, byte_table;  // byte_table 0: indexed directly
  uint32_t first, last;             // the index range the routine reads
  std::set<uint32_t> bodies;
};

TEST_F(SequenceImageTables, EveryEntryNamesABodyOfItsRoutine) {
  const KnownTable tables[] = {
      {"stage first codes", 0x5CF44, 0x5CF53, 1, 15, {0x5CA26, 0x5CA6A, 0x5CAAA, 0x5CAF7}},
      {"stage second codes",
       0x5CF64,
       0x5CF83,
       1,
       15,
       {0x5CBEF, 0x5CC5D, 0x5CCCD, 0x5CD3D, 0x5CDAD, 0x5CE06, 0x5CE3B, 0x5CE8A}},
      {"ring ports filter", 0x691E0, 0x691E6, 2, 9, {0x68D84, 0x68D8D}},
      {"ring port steps",
       0x691F0,
       0,
       0,
       7,
       {0x68DA1, 0x68EA8, 0x68ED8, 0x68EE5, 0x68FCF, 0x6900A, 0x69046, 0x69050}},
      {"ring port releases", 0x69210, 0, 0, 3, {0x68EF1, 0x68EFD, 0x68F09, 0x68F15}},
      {"round time limits",
       0x49F08,
       0,
       0,
       6,
       {0x49E8F, 0x49E98, 0x49EA1, 0x49EA6, 0x49EAF, 0x49EB8}},
  };
  for (const KnownTable& t : tables) {
    for (uint32_t i = t.first; i <= t.last; ++i) {
      const uint32_t index = t.byte_table ? guest::ByteTableEntry(t.byte_table, i) : i;
      const uint32_t entry = guest::Read32(t.jump_table + 4 * index);
      EXPECT_TRUE(t.bodies.count(entry)) << t.name << " " << i << ": " << std::hex << entry;
    }
  }
}

}  // namespace
