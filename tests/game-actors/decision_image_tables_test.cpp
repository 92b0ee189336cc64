// The decision, field, round and display tables of the fighters' code,
// checked against the player's game when it is in "assets" (skipped
// otherwise): every entry names one of the bodies the routines know.
#include <set>

#include "tests/harness/game_image.h"
#include "tests/harness/guest_test.h"

namespace {

// Checks tables of code addresses in the real game image against sets kept by hand. SetUp maps the
// image memory before loading the game, and skips the test with the loader's reason if that fails.
// Membership is checked, not order, so a table with two entries swapped would still pass.
class DecisionImageTables : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    std::string why;
    if (!harness::LoadGameImage(why)) GTEST_SKIP() << why;
  }
  void ExpectBodies(uint32_t table, uint32_t entries, std::set<uint32_t> bodies) {
    for (uint32_t i = 0; i < entries; ++i) {
      EXPECT_TRUE(bodies.count(guest::Read32(table + 4 * i)))
          << std::hex << table << " entry " << i << ": " << guest::Read32(table + 4 * i);
    }
  }
};

// DecisionTest::SetUp writes these same four tables for the decision tests; an address changed
// here has to change there too.
TEST_F(DecisionImageTables, DirectionTables) {
  ExpectBodies(0x3A038, 8, {0x39F65, 0x39F76, 0x39F87, 0x39F98, 0x39FA9});
  ExpectBodies(0x3A058, 8, {0x39FE2, 0x39FF3, 0x3A004, 0x3A015, 0x3A026});
  ExpectBodies(0x3A2D4, 6, {0x3A24C, 0x3A258, 0x3A264, 0x3A270, 0x3A276});
  ExpectBodies(0x3A63C, 10, {0x3A550, 0x3A55C, 0x3A57E, 0x3A58A, 0x3A596, 0x3A5B6});
}

TEST_F(DecisionImageTables, FieldCommandTables) {
  const std::set<uint32_t> strength = {0x36AC5, 0x36ACB, 0x36AF1, 0x36B8D,
                                       0x36B98, 0x36BA3, 0x36BAE};
  ExpectBodies(0x36BD0, 4, strength);
  for (uint32_t p = 0; p <= 32; ++p) {
    // The byte for p picks a word of a second table that starts after the first four: byte 2 reads
    // word 6, at 0x36BE8.
    const uint32_t entry = guest::Read32(0x36BD0 + 4 * (4 + guest::Read8(0x36BF0 + p)));
    EXPECT_TRUE(strength.count(entry)) << "sound class of " << p;
  }
  ExpectBodies(0x37450, 6, {0x37401, 0x37408, 0x37410, 0x37418, 0x37420});
  ExpectBodies(0x377B4, 6, {0x375D6, 0x37624, 0x37672, 0x376C2, 0x37712, 0x37762});
}

TEST_F(DecisionImageTables, RoundTables) {
  ExpectBodies(0x4B1D8, 4, {0x4B1AA, 0x4B1B9, 0x4B1C8});
  ExpectBodies(0x4A708, 5, {0x4A1D0, 0x4A229, 0x4A273, 0x4A430, 0x4A65C});
  ExpectBodies(0x4A71C, 4, {0x4A546, 0x4A573, 0x4A594, 0x4A5F0});
}

}  // namespace
