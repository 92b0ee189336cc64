// Stored save blocks and the units' removal handlers.
#include "game/save_dialogs/save_block.h"

#include "tests/game-save-dialogs/storage_fake.h"

namespace save_dialogs_test {
namespace {

using SaveBlockTest = SaveDialogsTest;

// Seals 16384 bytes and expects the sum of the first 16380, filler included, in the last four. The
// single-byte read at 16380 pins the byte order, as it must give the lowest eight bits. A one-bit
// change then alters the sum by one and must be noticed.
TEST_F(SaveBlockTest, SealedBlockCarriesTheLittleEndianSumOfItsBytes) {
  const uint32_t block = Scratch(), size = 16384;
  guest::Fill(block, 0xFF, size);
  for (uint32_t i = 0; i < kSaveImageBytes; ++i) guest::Write8(block + i, i & 0x7F);
  SealBlock(block, size);
  uint32_t want = 0;
  for (uint32_t i = 0; i < size - 4; ++i) want += guest::Read8(block + i);
  EXPECT_EQ(guest::Read8(block + 16380), want & 0xFF);
  EXPECT_EQ(guest::Read32(block + 16380), want);
  EXPECT_TRUE(BlockIntact(block, size));
  guest::Write8(block + 100, guest::Read8(block + 100) ^ 1);
  EXPECT_FALSE(BlockIntact(block, size));
}

TEST_F(SaveBlockTest, OddSizesSumOnlyUpToTheAlignedWord) {
  // The word sits at the last aligned offset and covers exactly the bytes
  // before it, so a block of an odd size checks out after a round trip.
  const uint32_t block = Scratch();
  guest::Fill(block, 0xFF, 4000);
  SealBlock(block, 3999);
  // For 3999 bytes the last whole aligned word starts at 3992, so the sum is 3992 * 255 = 1017960.
  // Bytes 3996 to 3998 lie behind it and are not covered.
  EXPECT_EQ(guest::Read32(block + 3992), (3992u * 0xFF));
  EXPECT_TRUE(BlockIntact(block, 3999));
}

// The accepted range is 2392 to 0x10000 with both ends included; the values next to each end are
// tried as well.
TEST_F(SaveBlockTest, SizesOutsideTheWorkBlockAreRefused) {
  for (uint32_t size : {0u, 4u, 2391u, 0x10001u, 0xFFFFFFFFu})
    EXPECT_FALSE(BlockSizeAccepted(size)) << size;
  for (uint32_t size : {2392u, 16384u, 0x10000u}) EXPECT_TRUE(BlockSizeAccepted(size)) << size;
}

// Bit 0x4 decides first and gives 24, even with 0x2 set. Without it, 0x2 gives 23, and 0x1 alone
// counts as idle, 22.
TEST_F(SaveBlockTest, RemovalHandlersRecordWhatWasCutShort) {
  struct Case {
    X86Function fn;
    int index;
    uint32_t flags, status;
  };
  const Case cases[] = {
      {sub_000BEFB0, 0, 0x4, 24}, {sub_000BEFB0, 0, 0x6, 24}, {sub_000BEFB0, 0, 0x0, 22},
      {sub_000BEFB0, 0, 0x3, 23}, {sub_000BEFE0, 1, 0x4, 24}, {sub_000BEFE0, 1, 0x1, 22},
  };
  for (const Case& c : cases) {
    guest::Write32(kUnitFlags[c.index], c.flags);
    // The other unit's status is marked with 99 to show that a handler touches only its own unit.
    guest::Write32(kUnitStatus[1 - c.index], 99);
    CallCdecl(c.fn);
    EXPECT_EQ(guest::Read32(kUnitFlags[c.index]), 0u);
    EXPECT_EQ(guest::Read32(kUnitStatus[c.index]), c.status) << c.flags;
    EXPECT_EQ(guest::Read32(kUnitStatus[1 - c.index]), 99u);
  }
}

}  // namespace
}  // namespace save_dialogs_test
