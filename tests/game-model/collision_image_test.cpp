// The collision code's image tables, checked against the player's game when
// it is in "assets" (skipped otherwise): every entry names one of the bodies
// the routines tell apart, and the family table names the shape commands.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/harness/game_image.h"
#include "tests/harness/guest_test.h"
#include "tests/harness/script_builder.h"

namespace {

class CollisionImageTables : public harness::GameImageTest {
 protected:
  static void ExpectBodies(uint32_t table, uint32_t count, const std::set<uint32_t>& bodies) {
    std::set<uint32_t> seen;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t entry = guest::Read32(table + 4 * i);
      EXPECT_TRUE(bodies.count(entry)) << std::hex << table << " entry " << i << ": " << entry;
      seen.insert(entry);
    }
    EXPECT_EQ(seen.size(), bodies.size()) << std::hex << table;
  }
};

TEST_F(CollisionImageTables, FlagOperations) {
  ExpectBodies(0x6F4EC, 4, {0x6F4C8, 0x6F4CD, 0x6F4D2, 0x6F4D7});
}

TEST_F(CollisionImageTables, ShapeCommands) {
  ExpectBodies(0xCDE38, 25,
               {0xCD3A3, 0xCD3EF, 0xCD43B, 0xCD48C, 0xCD4D2, 0xCD598, 0xCD692, 0xCD776, 0xCD85A,
                0xCD88C, 0xCD8BE, 0xCD90B, 0xCD950, 0xCD9A9, 0xCDA0C, 0xCDA51, 0xCDA96, 0xCDAE5,
                0xCDB34, 0xCDB70, 0xCDC01, 0xCDCC6, 0xCDD9C, 0xCDDF3, 0xCDE0A});
  std::set<uint32_t> named;
  for (uint32_t op = 0; op < 256; ++op) named.insert(guest::Read32(0x994360 + 4 * op));
  EXPECT_TRUE(named.count(scriptbuild::kShapeFamily));
}

}  // namespace
