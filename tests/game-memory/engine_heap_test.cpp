// EngineHeap arenas, MemAlloc and FixedPool.
#include <gmock/gmock.h>

#include "tests/game-memory/engine_arena.h"

namespace {

using game::engine_heap::Block;
using game::pools::Pool;
using testing_engine::EngineArenaTest;

// Drives the guest's arena routines, MemAlloc and the element pools through their addresses, then
// checks both the answers and the records left in guest memory. The base fixture builds arena 0
// and a pool region without a base, so pool elements come out of MemAlloc until a test calls
// sub_0001C290 with a base of its own. Check walks the arena's lists and answers its free bytes,
// which lets a test confirm the whole arena with one number.
class EngineHeapTest : public EngineArenaTest {
 protected:
  uint32_t MemAlloc(uint32_t size) { return CallCdecl(sub_0001A7F0, {size}); }
  void MemFree(uint32_t p) { CallCdecl(sub_0001A7D0, {p}); }
  uint32_t Check() { return CallCdecl(sub_00033D40, {arena_}); }
};

TEST_F(EngineHeapTest, SetupLeavesEveryRecordUnusedAndTheAreaAligned) {
  EXPECT_EQ(arena_, 0u);
  // The area starts behind 48 bytes for the four records, rounded up to a multiple of 32.
  EXPECT_EQ(guest::Read32(game::engine_heap::kAreaStart), (table_ + 48 + 31) & ~31u);
  EXPECT_EQ(guest::Read32(game::engine_heap::kCurrent), 0xFFFFFFFFu);
  // The call stores the new current index and answers the previous one, so the second call sees
  // the 2 of the first.
  EXPECT_EQ(CallCdecl(sub_00033C60, {2}), 0xFFFFFFFFu);
  EXPECT_EQ(CallCdecl(sub_00033C60, {3}), 2u);
  // Record 0 is taken by SetUp, so three are left and a fifth arena is refused. The start at +5 is
  // rounded up to +32, which costs the arena 32 bytes.
  for (int i = 1; i < 4; ++i)
    EXPECT_EQ(CallCdecl(sub_00033CE0, {table_ + 0x20000 * i + 5, table_ + 0x20000 * i + 0x1000}),
              static_cast<uint32_t>(i));
  EXPECT_EQ(CallCdecl(sub_00033CE0, {table_ + 0x60000, table_ + 0x70000}), 0xFFFFFFFFu);
  EXPECT_EQ(game::engine_heap::Arena::Index(1).free_head(), table_ + 0x20000 + 32);
  EXPECT_EQ(game::engine_heap::Arena::Index(1).size(), 0x1000 - 32);
}

TEST_F(EngineHeapTest, BlocksAreTheRequestPlusHeaderInSteps) {
  struct Case {
    uint32_t request, block;
  };
  // The 32-byte header is added first and the sum rounded up to 32: 33 + 32 = 65 gives 96, and 100
  // + 32 = 132 gives 160.
  for (const Case& c : {Case{1, 64}, Case{32, 64}, Case{33, 96}, Case{100, 160}}) {
    const uint32_t p = MemAlloc(c.request);
    ASSERT_NE(p, 0u);
    EXPECT_EQ(BlockSize(p), c.block) << c.request;
    EXPECT_EQ(MainArena().used_head(), p - 32);
  }
  EXPECT_EQ(Check(), kArenaBytes - 64 - 64 - 96 - 160 - 32);
}

TEST_F(EngineHeapTest, NonPositiveRequestsTouchNothing) {
  const uint32_t head = MainArena().free_head();
  // Sizes are signed here: 0xFFFFFFFB is -5 and 0x80000000 the lowest value.
  for (uint32_t size : {0u, 0xFFFFFFFBu, 0x80000000u}) EXPECT_EQ(MemAlloc(size), 0u) << size;
  EXPECT_EQ(MainArena().free_head(), head);
  EXPECT_EQ(MainArena().used_head(), 0u);
  // Adding the header to 0x7FFFFFFF passes the signed limit, and a request for the full arena has
  // no room left for its header. Both must answer 0.
  EXPECT_EQ(CallCdecl(sub_00033B50, {arena_, 0x7FFFFFFF}), 0u);
  EXPECT_EQ(CallCdecl(sub_00033B50, {arena_, kArenaBytes}), 0u);
}

TEST_F(EngineHeapTest, ASurplusBelow64StaysWithTheBlock) {
  struct Case {
    uint32_t arena_bytes, block, free_after;
  };
  // One byte needs a 64-byte block. From 96 bytes the surplus of 32 is too small to stand alone
  // and stays with the block; from 128 the surplus of 64 becomes a free block.
  for (const Case& c : {Case{96, 96, 0}, Case{128, 64, 1}}) {
    const uint32_t start = table_ + 0x30000;
    const uint32_t index = CallCdecl(sub_00033CE0, {start, start + c.arena_bytes});
    const uint32_t p = CallCdecl(sub_00033B50, {index, 1});
    EXPECT_EQ(p, start + 32);
    EXPECT_EQ(BlockSize(p), c.block) << c.arena_bytes;
    const uint32_t free_head = game::engine_heap::Arena::Index(index).free_head();
    EXPECT_EQ(free_head != 0, c.free_after == 1) << c.arena_bytes;
  }
}

TEST_F(EngineHeapTest, FreesMergeInAnyOrder) {
  // The orders cover a merge with the block above, with the block below and, in {0, 2, 1}, with
  // both at once.
  const uint32_t orders[][3] = {{0, 1, 2}, {1, 0, 2}, {0, 2, 1}, {2, 0, 1}};
  for (const auto& order : orders) {
    SetUp();
    uint32_t p[3];
    for (uint32_t& q : p) q = MemAlloc(64);
    const uint32_t fence = MemAlloc(64);  // keeps the three apart from the tail
    ctx().edi = 0x5EED;
    for (uint32_t i : order) MemFree(p[i]);
    EXPECT_EQ(ctx().edi, 0x5EEDu);  // the free-list call's register is the caller's
    const uint32_t head = MainArena().free_head();
    EXPECT_EQ(head, p[0] - 32);
    EXPECT_EQ(Block{head}.size(), 3 * 96u);
    EXPECT_EQ(Block{head}.prev(), 0u);
    EXPECT_EQ(Block{Block{head}.next()}.prev(), head);
    EXPECT_EQ(MainArena().used_head(), fence - 32);
    EXPECT_EQ(Check(), kArenaBytes - 96 - 2 * 32);
    // The fence is the last used block, so freeing it joins the free blocks on both sides into the
    // whole arena.
    MemFree(fence);
    EXPECT_EQ(Block{MainArena().free_head()}.size(), kArenaBytes);
    EXPECT_EQ(Block{MainArena().free_head()}.next(), 0u);
  }
}

TEST_F(EngineHeapTest, FreshArenaChecksToItsSizeLessOneHeader) {
  EXPECT_EQ(Check(), kArenaBytes - 32);
}

TEST_F(EngineHeapTest, RegisteringAPoolTwiceLinksItOnce) {
  const uint32_t a = PoolAt(0), b = PoolAt(1);
  CallCdecl(sub_0001C520, {a, 10, 4});
  CallCdecl(sub_0001C520, {b, 12, 4});
  // Registering again replaces the stride of 12, which is 10 rounded up to the alignment of 4, but
  // must not link the pool to itself.
  CallCdecl(sub_0001C520, {a, 56, 4});
  EXPECT_EQ(guest::Read32(game::pools::kPoolList), a);
  EXPECT_EQ(Pool{a}.next(), b);
  EXPECT_EQ(Pool{b}.next(), 0u);
  EXPECT_EQ(Pool{a}.stride(), 56u);
  EXPECT_EQ(Pool{b}.stride(), 12u);
  EXPECT_EQ(Pool{a}.maximum(), 0xFFFFFFFFu);
  // All ones means not frozen; a frozen pool holds an element count here.
  EXPECT_EQ(Pool{a}.frozen(), 0xFFFFFFFFu);
  EXPECT_EQ(Pool{a}.align_mask(), 3u);
  EXPECT_EQ(CallCdecl(sub_0001C250, {}, {.edx = 0}), 0u);
  EXPECT_EQ(guest::Read32(game::pools::kPoolList), 0u);
}

TEST_F(EngineHeapTest, PoolsGrowOneElementAtATimeAndReuseFreedOnes) {
  const Pool pool{PoolAt(0)};
  CallCdecl(sub_0001C520, {pool.at, 10, 4});
  const uint32_t e1 = CallCdecl(sub_0001C460, {pool.at});
  const uint32_t e2 = CallCdecl(sub_0001C460, {pool.at});
  ASSERT_NE(e1, 0u);
  ASSERT_NE(e2, 0u);
  EXPECT_EQ(BlockSize(e1), 64u);
  EXPECT_EQ(pool.in_use(), 2u);
  EXPECT_EQ(pool.peak(), 2u);
  // The budget falls by the elements' 2 * 12 bytes, not by the 64-byte blocks that MemAlloc spends
  // on them.
  EXPECT_EQ(guest::Read32(game::pools::kRegion + 12), kArenaBytes - 24);
  CallCdecl(sub_0001C500, {pool.at, e1});
  EXPECT_EQ(pool.in_use(), 1u);
  EXPECT_EQ(pool.free(), 1u);
  EXPECT_EQ(CallCdecl(sub_0001C460, {pool.at}), e1);
  EXPECT_EQ(CallCdecl(sub_0001C2E0), 24u);
  EXPECT_EQ(CallCdecl(sub_0001C330), 24u);
  // Without a region base no region bytes are left to report, though the budget is far from spent.
  EXPECT_EQ(CallCdecl(sub_0001C360), 0u);
  EXPECT_EQ(CallCdecl(sub_0001C310), 0u);
}

TEST_F(EngineHeapTest, LimitOf2RefusesTheThirdEvenWithFreeElements) {
  const Pool pool{PoolAt(0)};
  CallCdecl(sub_0001C520, {pool.at, 8, 4});
  ASSERT_EQ(CallCdecl(sub_0001C390, {pool.at, 4}), 4u);
  pool.flags() = game::pools::kLimitInUse;
  pool.maximum() = 2;
  EXPECT_NE(CallCdecl(sub_0001C460, {pool.at}), 0u);
  EXPECT_NE(CallCdecl(sub_0001C460, {pool.at}), 0u);
  // The limit counts elements in use, so the two free ones of the four grown do not help.
  EXPECT_EQ(CallCdecl(sub_0001C460, {pool.at}), 0u);
  EXPECT_EQ(pool.free(), 2u);
}

TEST_F(EngineHeapTest, FreezeFlagWithoutARegionBaseStopsAtTheReservedElements) {
  const Pool pool{PoolAt(0)};
  CallCdecl(sub_0001C520, {pool.at, 8, 4});
  ASSERT_EQ(CallCdecl(sub_0001C390, {pool.at, 3}), 3u);
  pool.flags() = game::pools::kFreezeOnLowBudget;
  for (int i = 0; i < 3; ++i) ASSERT_NE(CallCdecl(sub_0001C460, {pool.at}), 0u) << i;
  // With no region base the flag alone freezes the pool at the 3 elements it has. A fourth would
  // need growth, and is refused even though the arena has room.
  EXPECT_EQ(pool.frozen(), 3u);
  EXPECT_EQ(CallCdecl(sub_0001C460, {pool.at}), 0u);
}

TEST_F(EngineHeapTest, FreezeFlagFollowsTheBudgetOfARegionWithABase) {
  const uint32_t region = table_ + 0x50000;
  CallCdecl(sub_0001C290, {0x100, region});
  const Pool pool{PoolAt(0)};
  CallCdecl(sub_0001C520, {pool.at, 32, 4});
  pool.flags() = game::pools::kFreezeOnLowBudget;
  pool.threshold() = 0x80;
  for (int i = 0; i < 4; ++i) ASSERT_EQ(CallCdecl(sub_0001C460, {pool.at}), region + 32 * i);
  EXPECT_EQ(CallCdecl(sub_0001C310), 0x80u);
  // Four elements of 32 bytes leave 0x100 - 0x80 = 0x80, and a budget equal to the threshold
  // already refuses growth. Lowering the threshold to 0x40 lifts the freeze at the next request.
  EXPECT_EQ(CallCdecl(sub_0001C460, {pool.at}), 0u);  // budget down to the threshold
  EXPECT_EQ(pool.frozen(), 4u);
  pool.threshold() = 0x40;
  EXPECT_EQ(CallCdecl(sub_0001C460, {pool.at}), region + 0x80);
  EXPECT_EQ(pool.frozen(), 0xFFFFFFFFu);
}

TEST_F(EngineHeapTest, RegionGrowthTakesOnlyWholeElementsThatFit) {
  const uint32_t region = table_ + 0x50000;
  CallCdecl(sub_0001C290, {100, region + 2});
  const Pool pool{PoolAt(0)};
  CallCdecl(sub_0001C520, {pool.at, 24, 4});
  // Aligning region + 2 to 4 costs 2 of the 100 bytes. Of the ten elements asked for, 98 / 24 = 4
  // fit, and 2 bytes remain.
  EXPECT_EQ(CallCdecl(sub_0001C390, {pool.at, 10}), 4u);  // 98 bytes after alignment
  EXPECT_EQ(pool.free_head(), region + 4);
  EXPECT_EQ(guest::Read32(game::pools::kRegion + 4), region + 4 + 96);
  EXPECT_EQ(CallCdecl(sub_0001C310), 2u);
  EXPECT_EQ(CallCdecl(sub_0001C390, {pool.at, 1}), 0u);
  const uint32_t out = table_ + 0x60000;
  // The routine reports the size and base the region was set up with, not the cursor that growth
  // has moved.
  CallCdecl(sub_0001C2B0, {out, out + 4});
  EXPECT_EQ(guest::Read32(out), 100u);
  EXPECT_EQ(guest::Read32(out + 4), region + 2);
}

}  // namespace

namespace {

TEST_F(EngineHeapTest, AFailedCheckPrintsTheGamesMessageAndReturnsZero) {
  // This is the address the check passes for a block that is too small, so the real DebugPrintf
  // has a known text to format.
  WriteString(0x141048, "block smaller than 64 bytes, line %d");
  const uint32_t p = MemAlloc(10);
  game::engine_heap::Block{p - 32}.size() = 32;
  EXPECT_EQ(Check(), 0u);
  EXPECT_THAT(harness::LogText(),
              testing::HasSubstr("debug output: block smaller than 64 bytes, line 905\n"));
}

}  // namespace
