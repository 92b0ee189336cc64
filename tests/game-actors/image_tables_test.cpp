// The fighters' own image tables, checked against the player's game when it
// is in "assets" (skipped otherwise): every entry names one of the bodies
// the routines know.
#include <set>

#include "tests/harness/game_image.h"
#include "tests/harness/guest_test.h"

namespace {

class ActorImageTables : public harness::GuestTest {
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

TEST_F(ActorImageTables, JumpTablesNameKnownBodies) {
  ExpectBodies(0x37110, 9, {0x36DD8, 0x36E46, 0x36EB4, 0x36F22, 0x36F90, 0x36FF5, 0x37042});
  ExpectBodies(0x4ED5C, 4, {0x4EBF9, 0x4EC16, 0x4ECD0});
  ExpectBodies(0x3F958, 5, {0x3F70E, 0x3F870, 0x3F53C, 0x3F7C2, 0x3F6FC});
  ExpectBodies(0x3F96C, 10,
               {0x3F5D2, 0x3F5DE, 0x3F5EA, 0x3F602, 0x3F5F6, 0x3F60E, 0x3F62A, 0x3F654, 0x3F672});
  ExpectBodies(0x38C7C, 7, {0x38BC6, 0x38BE6, 0x38BF6, 0x38C06, 0x38C16, 0x38C26, 0x38C50});
}

TEST_F(ActorImageTables, EffectNodeTablesForSubKinds10To20) {
  const struct {
    uint32_t bytes, codes;
    std::set<uint32_t> bodies;
  } cases[] = {
      {0x3713E, 0x37134, {0x36DF2, 0x36E07, 0x36E1C, 0x36E31, 0x37042}},
      {0x3715E, 0x37154, {0x36E60, 0x36E75, 0x36E8A, 0x36E9F, 0x37042}},
      {0x3717E, 0x37174, {0x36ECE, 0x36EE3, 0x36EF8, 0x36F0D, 0x37042}},
      {0x3719E, 0x37194, {0x36F3C, 0x36F51, 0x36F66, 0x36F7B, 0x37042}},
      {0x371BE, 0x371B4, {0x36FAA, 0x36FBF, 0x36FD1, 0x36FE3, 0x37042}},
      {0x371DE, 0x371D4, {0x3700B, 0x37017, 0x37023, 0x3702F, 0x37042}},
  };
  for (const auto& c : cases) {
    for (uint32_t k = 10; k <= 20; ++k) {
      const uint32_t entry = guest::Read32(c.codes + 4 * guest::Read8(c.bytes + k));
      EXPECT_TRUE(c.bodies.count(entry)) << std::hex << c.codes << " sub-kind " << k;
    }
  }
}

}  // namespace
