// The contiguous, system and stack allocators and the range maps under them.
#include "runtime/kernel/memory.h"
#include "tests/harness/fresh_process.h"
#include "tests/harness/guest_test.h"

namespace {

using namespace mem;

class Allocators : public ::testing::Test {
 protected:
  void SetUp() override { harness::EnsureGuestSpace(); }
};

TEST_F(Allocators, FirstContiguousBlockIsTheHighestPageAndZeroed) {
  // The allocators' first blocks are a fresh process's.
  harness::InFreshProcess([] {
    guest::Fill(0x83FFF000, 0xEE, kPageSize);
    const uint32_t a = AllocContiguous(1, 0, 0xFFFFFFFF, 0);
    EXPECT_EQ(a, 0x83FFF000u);
    EXPECT_EQ(guest::Read32(a), 0u);
    EXPECT_EQ(guest::Read32(a + 0xFFC), 0u);
    EXPECT_EQ(AllocationSize(a), kPageSize);
    const uint32_t b = AllocContiguous(0x2000, 0, 0xFFFFFFFF, 0x4000);
    EXPECT_EQ(b, 0x83FFC000u);  // 0x83FFD000 aligned down to 16 KB
    EXPECT_EQ(Query().contiguous_pages, 3u);
    FreeContiguous(b + 0x1000);  // not a block start: ignored
    EXPECT_EQ(Query().contiguous_pages, 3u);
    FreeContiguous(b);
    EXPECT_EQ(Query().contiguous_pages, 1u);
  });
}

TEST_F(Allocators, ContiguousFailureReturnsZero) {
  EXPECT_EQ(AllocContiguous(0x5000000, 0, 0xFFFFFFFF, 0), 0u);
  EXPECT_EQ(AllocContiguous(0x1000, 0x3000000, 0x2000000, 0), 0u);
}

TEST_F(Allocators, SystemBlocksAreSixteenByteUnits) {
  // The allocators' first blocks are a fresh process's.
  harness::InFreshProcess([] {
    EXPECT_EQ(AllocSystem(0, 0), 0xB0000000u);
    EXPECT_EQ(AllocSystem(1, 0), 0xB0000010u);
    const uint32_t aligned = AllocSystem(4, 0x100);
    EXPECT_EQ(aligned, 0xB0000100u);
    EXPECT_EQ(guest::Read32(aligned), 0u);
    FreeSystem(0xB0000010);
    EXPECT_EQ(AllocSystem(16, 0), 0xB0000010u);  // the freed block is reused
    EXPECT_EQ(Query().system_pages, 0u);         // 48 bytes round down to no page
  });
}

TEST_F(Allocators, StacksKeepAnUncommittedGuardBelow) {
  // The allocators' first blocks are a fresh process's.
  harness::InFreshProcess([] {
    const uint32_t top = AllocStack(0x10000);
    EXPECT_EQ(top, 0xD0020000u);
    EXPECT_TRUE(IsCommitted(0xD0010000));
    EXPECT_TRUE(IsCommitted(0xD001FFFF));
    EXPECT_FALSE(IsCommitted(0xD0000000));
    EXPECT_FALSE(IsCommitted(0xD000FFFF));
    FreeStack(top);
    EXPECT_FALSE(IsCommitted(0xD0010000));
    EXPECT_EQ(AllocStack(0x10001), 0xD0030000u);  // rounded up to 128 KB, the range reused
    FreeStack(0x12345);                           // unknown: ignored
  });
}

TEST_F(Allocators, ReleasedNeighboursMergeInEitherOrder) {
  for (bool lower_first : {true, false}) {
    Ranges r;
    r.free[0x1000] = 0x3000;
    const uint32_t a = r.Alloc(0x1000, 0, 0, 0xFFFFFFFF, false);
    const uint32_t b = r.Alloc(0x1000, 0, 0, 0xFFFFFFFF, false);
    ASSERT_EQ(a, 0x1000u);
    ASSERT_EQ(b, 0x2000u);
    r.Release(lower_first ? a : b, 0x1000);
    r.Release(lower_first ? b : a, 0x1000);
    ASSERT_EQ(r.free.size(), 1u) << lower_first;
    EXPECT_EQ(r.free.begin()->first, 0x1000u);
    EXPECT_EQ(r.free.begin()->second, 0x3000u);
  }
}

TEST_F(Allocators, TopDownAndAlignedPlacement) {
  Ranges r;
  r.free[0x10000] = 0x30000;
  EXPECT_EQ(r.Alloc(0x100, 0x10000, 0, 0xFFFFFFFF, true), 0x30000u);
  EXPECT_EQ(r.Alloc(0x100, 0x1000, 0x10800, 0xFFFFFFFF, false), 0x11000u);
  EXPECT_EQ(r.Alloc(0x100000, 0, 0, 0xFFFFFFFF, false), 0u);
  // Remove needs one range holding the whole span.
  const auto before = r.free;
  r.Remove(0x11000, 0x1000);
  EXPECT_EQ(r.free, before);
}

}  // namespace
