// The ControlBlock's reset and table set-up, and the level lookup by key.
#include "tests/game-script-character/character_fixture.h"

namespace character_test {
namespace {

// Checks the ControlBlock at cb() from two sides: the script bodies that reset it and fill in its
// table pointers, run through Core, and the level lookup, called directly. The lookup turns a
// one-bit key into a pair number, then reads that pair's 16-byte table at the band of the current
// level. The set-up call has to come first, because without the table pointers each pair's lookup
// gives 0. Override bits and replaced key-table entries then show what takes precedence over the
// level tables.
class ControlBlock : public CharacterTest {
 protected:
  uint32_t Lookup(uint32_t key) { return CallCdecl(sub_000D8180, {cb(), key}); }
};

TEST_F(ControlBlock, ResetKeepsSeedRequestsAndReactionFrames) {
  // The 0xAB pattern tells cleared bytes from untouched ones: byte 11, the seed and the requests
  // must still hold it after the reset.
  guest::Fill(cb(), 0xAB, 128);
  const uint32_t reset = Emit(0xDB4C2);
  EXPECT_EQ(Core(reset), reset + 4);
  EXPECT_EQ(Cb32(kFlags), 0x1020u);
  EXPECT_EQ(Cb32(kModes), 0u);
  EXPECT_EQ(Cb16(kState), 0u);
  EXPECT_EQ(guest::Read8(cb() + 10), 0u);
  EXPECT_EQ(guest::Read8(cb() + 11), 0xABu);
  EXPECT_EQ(Cb32(12), act());
  EXPECT_EQ(Cb32(kSeed), 0xABABABABu);
  EXPECT_EQ(Cb32(kRequests), 0xABABABABu);
  for (uint32_t at = 24; at < 92; ++at) EXPECT_EQ(guest::Read8(cb() + at), 0u) << at;
  // The recorder is reset with it.
  EXPECT_EQ(Cb32(kRecorder + 4), 0u);
  EXPECT_EQ(Cb16(kRecorder + 14), 0xFFFFu);

  const uint32_t tables = Emit(0xDB4A7);
  EXPECT_EQ(Core(tables), tables + 4);
  EXPECT_EQ(Cb32(44), 0x9BECE8u);
  EXPECT_EQ(Cb32(48), 0x99427Cu);
  EXPECT_EQ(Cb32(52), 0x994290u);
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(Cb32(56 + 4 * i), 0x9942D0 + 16 * i) << i;
}

TEST_F(ControlBlock, LookupReadsTheLevelTableOfTheKeysPair) {
  CallCdecl(sub_000D8120, {bare().env, cb()});
  for (uint32_t pair = 0; pair < 9; ++pair) {
    // Each cell holds its own index, at most 8 * 16 + 15 = 143, so one result proves both the pair
    // and the band.
    for (uint32_t band = 0; band < 16; ++band)
      guest::Write8(0x9942D0 + 16 * pair + band, static_cast<uint8_t>(pair * 16 + band));
  }
  SetLevel(0x35);  // band 3
  struct Case {
    uint32_t key, pair;
  };
  // The level 0x35 >> 4 gives band 3; key 32 is bit 5, hence pair 5 and 5 * 16 + 3 = 83.
  for (const Case& c : {Case{1, 0}, Case{2, 1}, Case{4, 2}, Case{8, 3}, Case{16, 4}, Case{32, 5},
                        Case{64, 6}, Case{128, 7}, Case{256, 8}})
    EXPECT_EQ(Lookup(c.key), c.pair * 16 + 3) << c.key;
}

TEST_F(ControlBlock, KeysWithoutAPairComeBackUnchanged) {
  CallCdecl(sub_000D8120, {bare().env, cb()});
  for (uint32_t key : {0u, 3u, 5u, 9u, 15u, 17u, 31u, 33u, 255u, 257u, 0x10000u})
    EXPECT_EQ(Lookup(key), key) << key;
}

TEST_F(ControlBlock, OverridesAnswerByFlagBit13) {
  CallCdecl(sub_000D8120, {bare().env, cb()});
  // Bit n of this bit field stands for pair n, so pair 8 falls in bit 0 of the second byte.
  guest::Write8(cb() + kOverrides, 0x11);     // pairs 0 and 4
  guest::Write8(cb() + kOverrides + 1, 0x1);  // pair 8
  for (uint32_t key : {1u, 16u, 256u}) {
    SetCb32(kFlags, 0x2000);
    EXPECT_EQ(Lookup(key), 0xFFu) << key;
    SetCb32(kFlags, 0);
    EXPECT_EQ(Lookup(key), 0u) << key;
  }
}

TEST_F(ControlBlock, NoTablesYetGivesZero) {
  CallCdecl(sub_000D80B0, {bare().env, cb()});
  for (uint32_t key : {1u, 16u, 256u}) EXPECT_EQ(Lookup(key), 0u) << key;
}

// A key-table entry that names none of the lookup's pairs is someone else's
// code: it runs with the lookup's arguments and answers for it.
void ForeignKey(X86Context& ctx, uint8_t*) {
  // Adding the key to the answer proves that it arrives as the second argument: 0x77 + 3 = 0x7A.
  ctx.eax = 0x77 + guest::Arg(ctx, 1);
  guest::Return(ctx);
}

TEST_F(ControlBlock, UnknownKeyEntryRunsAsCode) {
  RegisterGuest(0x5A010, ForeignKey);
  guest::Write32(0xD82F8 + 4 * 2, 0x5A010);  // key 3
  EXPECT_EQ(Lookup(3), 0x7Au);
  guest::Write32(0xD8318 + 4 * 4, 0x5A010);  // the high keys' "none" entry
  EXPECT_EQ(Lookup(33), 0x77u + 33);
}

}  // namespace
}  // namespace character_test
