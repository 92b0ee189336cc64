// The game image's own tables for the character code, checked against the
// player's game when it is present (skipped otherwise): every sub-op of the
// core family names one of its bodies, every state of the behaviour step
// one of its state bodies, and every key table entry of the level lookup
// one of its pairs or none.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/harness/game_image.h"
#include "tests/harness/guest_test.h"

namespace {

class CharacterImageTables : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    std::string why;
    if (!harness::LoadGameImage(why)) GTEST_SKIP() << why;
  }
};

TEST_F(CharacterImageTables, CoreFamilySubOps) {
  const std::set<uint32_t> bodies = {
      0xD9AC9, 0xD9AFC, 0xD9B36, 0xD9BA6, 0xD9BF7, 0xD9CF2, 0xD9D12, 0xD9D6B, 0xD9DF3, 0xD9E6F,
      0xD9F72, 0xD9FB9, 0xDA106, 0xDA182, 0xDA195, 0xDA1AF, 0xDA1C7, 0xDA1DF, 0xDA2F2, 0xDA30A,
      0xDA337, 0xDA392, 0xDA3D3, 0xDA433, 0xDA48C, 0xDA4C1, 0xDA4EC, 0xDA509, 0xDA536, 0xDA562,
      0xDA58F, 0xDA5BC, 0xDA5D9, 0xDA5F9, 0xDA617, 0xDA64C, 0xDA677, 0xDA694, 0xDA6C1, 0xDA6ED,
      0xDA71A, 0xDA747, 0xDA764, 0xDA784, 0xDA7A2, 0xDA7C2, 0xDA802, 0xDA822, 0xDA844, 0xDA864,
      0xDA899, 0xDA8DC, 0xDA911, 0xDA928, 0xDA960, 0xDA998, 0xDA9B5, 0xDA9D2, 0xDA9EF, 0xDAA21,
      0xDAA44, 0xDAAA4, 0xDAAC3, 0xDAAE3, 0xDAB03, 0xDAB22, 0xDAB58, 0xDAB77, 0xDAB97, 0xDABE6,
      0xDAC19, 0xDAC39, 0xDAC55, 0xDAC74, 0xDAC94, 0xDACC0, 0xDACDF, 0xDAD01, 0xDAD21, 0xDAD56,
      0xDAD99, 0xDADCE, 0xDADE5, 0xDADFE, 0xDAE17, 0xDAE34, 0xDAE51, 0xDAE6E, 0xDAEB1, 0xDAED0,
      0xDAF19, 0xDAF39, 0xDAF59, 0xDAF78, 0xDAF98, 0xDAFB4, 0xDAFD4, 0xDAFF4, 0xDB043, 0xDB05C,
      0xDB07B, 0xDB098, 0xDB0B8, 0xDB10C, 0xDB176, 0xDB190, 0xDB1B7, 0xDB206, 0xDB298, 0xDB2F6,
      0xDB31F, 0xDB355, 0xDB386, 0xDB3C3, 0xDB3EC, 0xDB41E, 0xDB44F, 0xDB488, 0xDB4A7, 0xDB4C2,
      0xDB4E7, 0xDB509, 0xDB574, 0xDB5EB, 0xDB694, 0xDB6BC, 0xDB710, 0xDB76F, 0xDB7BB, 0xDB7BE};
  for (uint32_t sub_op = 0; sub_op <= 240; ++sub_op) {
    const uint32_t entry = guest::Read32(0xDB7C8 + 4 * guest::Read8(0xDB9D0 + sub_op));
    EXPECT_TRUE(bodies.count(entry)) << "sub-op " << sub_op << ": " << std::hex << entry;
  }
  std::set<uint32_t> named;
  for (uint32_t op = 0; op < 256; ++op) named.insert(guest::Read32(0x994360 + 4 * op));
  EXPECT_TRUE(named.count(0xD9A80));
}

TEST_F(CharacterImageTables, BehaviourStatesAndLookupKeys) {
  const uint32_t states[] = {0xD84CE, 0xD8533, 0xD8C01, 0xD8A71, 0xD90F0,
                             0xD8995, 0xD9007, 0xD9438, 0xD94CF};
  for (uint32_t s = 0; s < 9; ++s) EXPECT_EQ(guest::Read32(0xD95BC + 4 * s), states[s]) << s;

  const std::set<uint32_t> low = {0xD81A4, 0xD81C6, 0xD81E8, 0xD820A, 0xD82F0};
  for (uint32_t key = 1; key <= 8; ++key)
    EXPECT_TRUE(low.count(guest::Read32(0xD82F8 + 4 * (key - 1)))) << key;
  const std::set<uint32_t> high = {0xD8266, 0xD8284, 0xD82A2, 0xD82D2, 0xD82F0};
  for (uint32_t key = 32; key <= 256; ++key) {
    const uint32_t entry = guest::Read32(0xD8318 + 4 * guest::Read8(0xD830C + key));
    EXPECT_TRUE(high.count(entry)) << key << ": " << std::hex << entry;
  }
}

}  // namespace
