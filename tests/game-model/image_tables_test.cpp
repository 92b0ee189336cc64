// The model code's image tables, checked against the player's game when it
// is in "assets" (skipped otherwise): every entry names one of the bodies
// the routine tells apart, and the node operations put attach at mode 0 and
// detach at mode 1, which creation and release rely on.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/harness/game_image.h"
#include "tests/harness/guest_test.h"
#include "tests/harness/script_builder.h"

namespace {

class ModelImageTables : public harness::GameImageTest {
 protected:
  static void ExpectBodies(uint32_t table, uint32_t count, const std::set<uint32_t>& bodies) {
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t entry = guest::Read32(table + 4 * i);
      EXPECT_TRUE(bodies.count(entry)) << std::hex << table << " entry " << i << ": " << entry;
    }
  }
};

TEST_F(ModelImageTables, NodeOperations) {
  ExpectBodies(0x6E808, 4, {0x6E790, 0x6E7BB, 0x6E7D7, 0x6E7DE});
  EXPECT_EQ(guest::Read32(0x6E808), 0x6E790u);
  EXPECT_EQ(guest::Read32(0x6E80C), 0x6E7BBu);
}

TEST_F(ModelImageTables, ModelAndMatrixColumnCommands) {
  ExpectBodies(0xCCAD8, 29, {0xCC382, 0xCC3F7, 0xCC448, 0xCC47E, 0xCC4C0, 0xCC4F8, 0xCC56D,
                             0xCC58C, 0xCC5CC, 0xCC603, 0xCC63C, 0xCC673, 0xCC6AB, 0xCC6E2,
                             0xCC71B, 0xCC778, 0xCC7D0, 0xCC829, 0xCC882, 0xCC8BE, 0xCC8FA,
                             0xCC934, 0xCC96D, 0xCC9AC, 0xCC9EB, 0xCCA24, 0xCCA5D, 0xCCA97});
  ExpectBodies(0xCF190, 7, {0xCEE32, 0xCEE7A, 0xCEEC2, 0xCEEF9, 0xCEF6E, 0xCEFE6, 0xCF0FD});
  std::set<uint32_t> named;
  for (uint32_t op = 0; op < 256; ++op) named.insert(guest::Read32(0x994360 + 4 * op));
  EXPECT_TRUE(named.count(scriptbuild::kModelFamily));
  EXPECT_TRUE(named.count(scriptbuild::kMatrixColumnFamily));
}

}  // namespace
