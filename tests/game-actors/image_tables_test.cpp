// The fighters' own image tables, checked against the player's game when it
// is in "assets" (skipped otherwise): every entry names one of the bodies
// the routines know.
#include <set>

#include "tests/harness/game_image.h"
#include "tests/harness/guest_test.h"

namespace {

class ActorImageTables : public harness::GameImageTest {
 protected:
  // Checks membership only: an entry outside the set fails, but the order of the entries is not
  // checked, nor whether each body is used.
  void ExpectBodies(uint32_t table, uint32_t entries, std::set<uint32_t> bodies) {
    for (uint32_t i = 0; i < entries; ++i) {
      EXPECT_TRUE(bodies.count(guest::Read32(table + 4 * i)))
          << std::hex << table << " entry " << i << ": " << guest::Read32(table + 4 * i);
    }
  }
};

// Several entries may share one body, so a set can be smaller than its table: the first has 9
// entries and 7 bodies.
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
  // The lookup has two steps: the byte at bytes + k is an index into the 4-byte addresses at
  // codes. The byte base is set 10 too low, because sub-kinds start at 10. For the first case k =
  // 10 reads 0x37148, just behind the five addresses that start at 0x37134. All six cases share
  // the body 0x37042.
  for (const auto& c : cases) {
    for (uint32_t k = 10; k <= 20; ++k) {
      const uint32_t entry = guest::Read32(c.codes + 4 * guest::Read8(c.bytes + k));
      EXPECT_TRUE(c.bodies.count(entry)) << std::hex << c.codes << " sub-kind " << k;
    }
  }
}

// Both eight-entry tables reach only five bodies each, so some directions share one.
TEST_F(ActorImageTables, DirectionTables) {
  ExpectBodies(0x3A038, 8, {0x39F65, 0x39F76, 0x39F87, 0x39F98, 0x39FA9});
  ExpectBodies(0x3A058, 8, {0x39FE2, 0x39FF3, 0x3A004, 0x3A015, 0x3A026});
  ExpectBodies(0x3A2D4, 6, {0x3A24C, 0x3A258, 0x3A264, 0x3A270, 0x3A276});
  ExpectBodies(0x3A63C, 10, {0x3A550, 0x3A55C, 0x3A57E, 0x3A58A, 0x3A596, 0x3A5B6});
}

TEST_F(ActorImageTables, FieldCommandTables) {
  const std::set<uint32_t> strength = {0x36AC5, 0x36ACB, 0x36AF1, 0x36B8D,
                                       0x36B98, 0x36BA3, 0x36BAE};
  ExpectBodies(0x36BD0, 4, strength);
  for (uint32_t p = 0; p <= 32; ++p) {
    // The sound classes use a second address table directly behind the four entries checked above,
    // hence the 4 added to the index. A byte of 2 reads 0x36BD0 + 4 x 6 = 0x36BE8.
    const uint32_t entry = guest::Read32(0x36BD0 + 4 * (4 + guest::Read8(0x36BF0 + p)));
    EXPECT_TRUE(strength.count(entry)) << "sound class of " << p;
  }
  ExpectBodies(0x37450, 6, {0x37401, 0x37408, 0x37410, 0x37418, 0x37420});
  ExpectBodies(0x377B4, 6, {0x375D6, 0x37624, 0x37672, 0x376C2, 0x37712, 0x37762});
}

TEST_F(ActorImageTables, RoundTables) {
  ExpectBodies(0x4B1D8, 4, {0x4B1AA, 0x4B1B9, 0x4B1C8});
  ExpectBodies(0x4A708, 5, {0x4A1D0, 0x4A229, 0x4A273, 0x4A430, 0x4A65C});
  // This table starts right where the five entries of the previous one end: 0x4A708 + 20 =
  // 0x4A71C.
  ExpectBodies(0x4A71C, 4, {0x4A546, 0x4A573, 0x4A594, 0x4A5F0});
}

}  // namespace
