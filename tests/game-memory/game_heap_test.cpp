// GameHeap: the game's heap at 0x9C1240 over the game memory block, and small
// heaps laid out in scratch memory where a block's exact size matters.
#include <gmock/gmock.h>

#include <algorithm>
#include <vector>

#include "game/heap/free_list_pool.h"
#include "game/heap/game_heap.h"
#include "game/heap/game_memory_block.h"
#include "runtime/kernel/memory.h"
#include "tests/harness/game_memory_block.h"
#include "tests/harness/guest_test.h"

namespace {

using game::heap::Block;
using game::heap::kGameHeap;

// Calls the guest's heap routines through thin wrappers and then reads block headers, the rover
// and the counts straight from guest memory. A test must lay out a heap with SetupGameHeap or
// SmallHeap before it uses a wrapper. Blocks carry a 32-byte header and form a ring closed by a
// sentinel inside the heap object, at offset 4; the rover is the object's first word. The later
// tests swap the drawing and diagnostic routines for recorders, so that the arguments the heap
// code passes on can be checked.
class GameHeapTest : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
  }

  // The game's own start: the memory block, then an 18 MiB heap from it.
  uint32_t SetupGameHeap() {
    // The cursor may have been moved by an earlier test, and the heap must start at the block's
    // base.
    harness::RewindGameMemoryBlock();
    CallCdecl(sub_00033AA0);
    const uint32_t base = guest::Read32(game::memory_block::kCursor);
    EXPECT_EQ(CallCdecl(sub_00079530, {0x1200000}), base + game::memory_block::kSize);
    return base;
  }
  // A heap object at the start of scratch memory managing `size` bytes after it.
  uint32_t SmallHeap(uint32_t size) {
    heap_ = Scratch();
    // The object gets the first 0x100 bytes, so block memory begins behind it and the first header
    // is at the returned address.
    CallCdecl(sub_00079F50, {heap_, heap_ + 0x100, size});
    return heap_ + 0x100;
  }

  uint32_t Alloc(uint32_t heap, uint32_t size) { return CallCdecl(sub_00079FF0, {heap, size}); }
  uint32_t AllocTop(uint32_t heap, uint32_t size) { return CallCdecl(sub_0007A060, {heap, size}); }
  void Free(uint32_t heap, uint32_t p) { CallCdecl(sub_00079FA0, {heap, p}); }
  uint32_t Realloc(uint32_t heap, uint32_t p, uint32_t size) {
    return CallCdecl(sub_0007A0E0, {heap, p, size});
  }
  uint32_t CountFree(uint32_t heap) { return CallCdecl(sub_0007A1D0, {heap}); }
  uint32_t CountUsed(uint32_t heap) { return CallCdecl(sub_0007A200, {heap}); }
  uint32_t LargestFree(uint32_t heap) { return CallCdecl(sub_0007A140, {heap}); }
  uint32_t Rover(uint32_t heap) { return guest::Read32(heap); }

  uint32_t heap_ = 0;
};

TEST_F(GameHeapTest, FreshGameHeapHasOneFreeBlockBehindTheSentinel) {
  const uint32_t base = SetupGameHeap();
  EXPECT_EQ(guest::Read32(game::heap::kGameHeapMemory), base);
  EXPECT_EQ(guest::Read32(game::memory_block::kCursor), base + 0x1200000);
  EXPECT_EQ(CountFree(kGameHeap), 1u);
  // The sentinel counts as used, so this count is one above the number of live allocations in
  // every test here.
  EXPECT_EQ(CountUsed(kGameHeap), 1u);
  // The answer is the block's size less 64, one header for the allocation and one for the
  // remainder that AllocTop leaves below it.
  EXPECT_EQ(LargestFree(kGameHeap), 0x1200000u - 64);
  EXPECT_EQ(CallCdecl(sub_0007A170, {kGameHeap}), 0x1200000u - 64);
  EXPECT_EQ(Rover(kGameHeap), base);
  EXPECT_EQ(guest::Read32(kGameHeap + 20), 0x1200000u);
}

TEST_F(GameHeapTest, MemoryBlockIsReservedOnceAndTakenByBumping) {
  harness::RewindGameMemoryBlock();
  CallCdecl(sub_00033AA0);
  const uint32_t base = guest::Read32(game::memory_block::kCursor);
  ASSERT_NE(base, 0u);
  EXPECT_EQ(CallCdecl(sub_00033A70), base + 0x2600000);
  // A second reservation must change nothing: the cursor still answers the same base.
  CallCdecl(sub_00033AA0);
  EXPECT_EQ(CallCdecl(sub_00033A80), base);
  EXPECT_EQ(CallCdecl(sub_00034060, {100, 4}), base);
  // The second piece starts right after the first, since 100 is already a multiple of 4.
  EXPECT_EQ(CallCdecl(sub_00034060, {8, 4}), base + 100);
  EXPECT_EQ(CallCdecl(sub_00033A60, {base}), base);
  EXPECT_EQ(CallCdecl(sub_00033A90), 0x2600000u);
}

// Needs the contiguous memory a fresh process has: named as a death test so
// that it runs before every test that reserves the block.
using GameHeapDeathTest = GameHeapTest;

TEST_F(GameHeapDeathTest, WithoutContiguousMemoryTheRunStopsAtTheReservation) {
  harness::ReleaseGameMemoryBlock();  // a repeated run reserved it before
  // Holding 32 MiB leaves no contiguous run for the 38 MiB block.
  const uint32_t taken = mem::AllocContiguous(0x2000000, 0, 0xFFFFFFFF, 0);
  ASSERT_NE(taken, 0u);
  // The death check runs the call in a child process, so this process reserves nothing and has to
  // give back the memory it took itself.
  EXPECT_DEATH(CallCdecl(sub_00033AA0), "game memory block not reserved");
  EXPECT_THAT(harness::LogText(), testing::HasSubstr("the 2600000-byte block could not be"));
  mem::FreeContiguous(taken);  // the tests after this one reserve the block
}

TEST_F(GameHeapTest, OneByteTakesA64ByteBlockAndMovesTheRover) {
  const uint32_t base = SetupGameHeap();
  const uint32_t p = Alloc(kGameHeap, 1);
  EXPECT_EQ(p, base + 32);
  // 1 + 32 = 33 bytes round up to 64, which leaves 32 usable ones.
  EXPECT_EQ(Block{base}.size(), 64u);
  EXPECT_EQ(Block{base}.used(), 1u);
  EXPECT_EQ(Rover(kGameHeap), base + 64);
  EXPECT_EQ(Block{base + 64}.size(), 0x1200000u - 64);
  EXPECT_EQ(Block{base + 64}.used(), 0u);
  EXPECT_EQ(CallCdecl(sub_0007A250, {p}), 32u);
  EXPECT_EQ(CallCdecl(sub_0007A250, {0}), 0u);
  EXPECT_EQ(CountUsed(kGameHeap), 2u);
}

TEST_F(GameHeapTest, SurplusOf96IsSplitOff95IsGivenWhole) {
  struct Case {
    uint32_t surplus;
    uint32_t block_size;
    uint32_t free_blocks;
  };
  // A request of 20 needs 20 + 32 = 52, rounded to 64. With 95 bytes over, the block keeps the odd
  // size of 159; with 96 the rest becomes a free block.
  for (const Case& c : {Case{95, 64 + 95, 0}, Case{96, 64, 1}}) {
    const uint32_t memory = SmallHeap(64 + c.surplus);
    const uint32_t p = Alloc(heap_, 20);
    ASSERT_EQ(p, memory + 32) << c.surplus;
    EXPECT_EQ(Block{memory}.size(), c.block_size) << c.surplus;
    EXPECT_EQ(CountFree(heap_), c.free_blocks) << c.surplus;
  }
}

TEST_F(GameHeapTest, FreesMergeInEitherOrder) {
  for (bool second_first : {true, false}) {
    const uint32_t memory = SmallHeap(0x1000);
    const uint32_t a = Alloc(heap_, 64), b = Alloc(heap_, 64), c = Alloc(heap_, 64);
    Free(heap_, second_first ? b : a);
    Free(heap_, second_first ? a : b);
    // One is the merged pair, the other the rest of the heap above c.
    EXPECT_EQ(CountFree(heap_), 2u);
    EXPECT_EQ(Block{memory}.used(), 0u);
    EXPECT_EQ(Block{memory}.size(), 2 * 96u);
    EXPECT_EQ(Block{memory}.next(), c - 32);
    // The rover has to sit on the merged block, as b's header no longer belongs to the ring.
    EXPECT_EQ(Rover(heap_), memory);
    Free(heap_, c);
    EXPECT_EQ(CountFree(heap_), 1u);
    EXPECT_EQ(CountUsed(heap_), 1u);
    EXPECT_EQ(Block{memory}.size(), 0x1000u);
    // With one block left, its next link leads to the sentinel, whose own link leads back to the
    // block.
    EXPECT_EQ(Block{memory}.next(), heap_ + 4);
    EXPECT_EQ(guest::Read32(heap_ + 8), memory);
  }
}

TEST_F(GameHeapTest, NoFitLeavesTheRoverAndAnswersZero) {
  SmallHeap(0x400);
  Alloc(heap_, 32);
  const uint32_t rover = Rover(heap_);
  EXPECT_EQ(Alloc(heap_, 0x400), 0u);
  EXPECT_EQ(Rover(heap_), rover);
  // Adding the header wraps 0xFFFFFFF0 round to 0x10, which must not pass for a small request that
  // fits.
  EXPECT_EQ(Alloc(heap_, 0xFFFFFFF0), 0u);
  EXPECT_EQ(AllocTop(heap_, 0xFFFFFFF0), 0u);
}

TEST_F(GameHeapTest, TopAllocationOfExactlyCPlus64LeavesABareHeader) {
  const uint32_t memory = SmallHeap(0x400);
  const uint32_t rover = Rover(heap_);
  // The free block must hold the request plus 64 bytes, so 961 of 1024 is one too many. The 960
  // that fit take 992 with their header, and the 32 bytes below stay behind as a free block with
  // no usable space.
  EXPECT_EQ(AllocTop(heap_, 0x400 - 63), 0u);
  const uint32_t p = AllocTop(heap_, 0x400 - 64);
  EXPECT_EQ(p, memory + 64);
  EXPECT_EQ(Block{memory}.size(), 32u);
  EXPECT_EQ(Block{memory}.used(), 0u);
  EXPECT_EQ(Block{memory + 32}.size(), 0x400u - 32);
  EXPECT_EQ(Block{memory + 32}.prev(), memory);
  EXPECT_EQ(LargestFree(heap_), 0u);
  EXPECT_EQ(Rover(heap_), rover);
}

TEST_F(GameHeapTest, TopAllocationCarvesTheLargestFreeBlockLowestFirst) {
  const uint32_t memory = SmallHeap(0x1000);
  const uint32_t a = Alloc(heap_, 0x100 - 32);  // a 0x100 block
  // This block stays in use so that freeing a cannot merge it with the free space above.
  Alloc(heap_, 32);
  Free(heap_, a);
  // Free blocks: 0x100 at the bottom, the rest at the top.
  const uint32_t p = AllocTop(heap_, 32);
  // The new 64-byte block ends at the heap's end, so its data starts 32 bytes before it. Free
  // space at the bottom would also have fitted, but the largest block is the one carved.
  EXPECT_EQ(p, memory + 0x1000 - 32);
  EXPECT_EQ(Block{memory}.size(), 0x100u);
}

TEST_F(GameHeapTest, ReallocKeepsOrLowersTheBlockWithItsContents) {
  SmallHeap(0x1000);
  const uint32_t a = Alloc(heap_, 64), b = Alloc(heap_, 64);
  Alloc(heap_, 64);
  for (uint32_t i = 0; i < 64; ++i) guest::Write8(b + i, static_cast<uint8_t>(i + 1));
  EXPECT_EQ(Realloc(heap_, b, 64), b);
  Free(heap_, a);
  // With a free, the contents move down into its place. A request of 50 still needs a 96-byte
  // block, so all 64 old bytes remain usable and are compared.
  const uint32_t moved = Realloc(heap_, b, 50);
  EXPECT_EQ(moved, a);
  for (uint32_t i = 0; i < 64; ++i) ASSERT_EQ(guest::Read8(moved + i), i + 1) << i;
  // A null pointer makes the call a plain allocation.
  EXPECT_NE(Realloc(heap_, 0, 10), 0u);
}

TEST_F(GameHeapTest, FailedReallocLeavesTheOldBlockFreed) {
  SmallHeap(0x400);
  const uint32_t a = Alloc(heap_, 64);
  // Unlike the C library's realloc, a failure gives up the old block, so the caller must not use
  // or free a again.
  EXPECT_EQ(Realloc(heap_, a, 0x800), 0u);
  EXPECT_EQ(CountFree(heap_), 1u);
  EXPECT_EQ(CountUsed(heap_), 1u);
}

TEST_F(GameHeapTest, PoolElementsAreChainedInAddressOrder) {
  const uint32_t pool = Scratch();
  CallCdecl(sub_0007A260, {pool, 30, 16});
  EXPECT_EQ(guest::Read32(pool), pool + 16);
  EXPECT_EQ(guest::Read32(pool + 4), pool + 16);
  EXPECT_EQ(guest::Read32(pool + 8), 30u);
  EXPECT_EQ(guest::Read32(pool + 12), 32u);
  for (uint32_t k = 0; k < 29; ++k) {
    // Elements start behind the 16-byte pool header, 36 bytes apart: a 4-byte link and the 32
    // bytes stored at offset 12. The last link is 0.
    const uint32_t element = pool + 16 + 36 * k;
    ASSERT_EQ(guest::Read32(element), element + 36) << k;
  }
  EXPECT_EQ(guest::Read32(pool + 16 + 36 * 29), 0u);
}

TEST_F(GameHeapTest, PoolIsOneGameHeapBlockOr0WithoutRoom) {
  SetupGameHeap();
  const uint32_t pool = CallCdecl(sub_0007A410, {30, 16});
  ASSERT_NE(pool, 0u);
  // The pool asks for 16 + 30 * 36 = 1096 bytes; with the header that is 1128, rounded to 1152, of
  // which 1120 are usable.
  EXPECT_EQ(CallCdecl(sub_0007A250, {pool}), 1120u);
  EXPECT_EQ(guest::Read32(pool + 8), 30u);
  // At 64 bytes each, 0x100000 elements would already take 64 MiB, more than the 18 MiB heap.
  EXPECT_EQ(CallCdecl(sub_0007A410, {0x100000, 64}), 0u);
}

TEST_F(GameHeapTest, EmptyPoolHasNoFreeElement) {
  const uint32_t pool = Scratch();
  guest::Write32(pool + 16, 0xABCD);
  CallCdecl(sub_0007A260, {pool, 0, 16});
  EXPECT_EQ(guest::Read32(pool), 0u);
  // With no elements the setup must not write a link behind the pool header.
  EXPECT_EQ(guest::Read32(pool + 16), 0xABCDu);
}

TEST_F(GameHeapTest, CorruptUsedWordEndsInTheGuestTrap) {
  const uint32_t memory = SmallHeap(0x400);
  Alloc(heap_, 32);
  // Only 0 and 1 are valid here, and both counting walks must stop at anything else instead of
  // putting it in either class.
  Block{memory}.used() = 2;
  EXPECT_DEATH(CountFree(heap_), "guest trap at .*game heap corrupt");
  EXPECT_DEATH(CountUsed(heap_), "guest trap at .*game heap corrupt");
  EXPECT_THAT(harness::LogText(), testing::HasSubstr("has the used word 00000002"));
}

}  // namespace

namespace {

struct Line {
  // No second y is kept, because RecordDraw checks that both ends share one height.
  float x0, y0, x1;
};
std::vector<Line> s_lines;
std::vector<uint32_t> s_render_calls;

// The address is a template argument, so one body can stand for many routines and still record
// which one was called.
template <uint32_t kAddress>
void RecordCall(X86Context& ctx, uint8_t*) {
  s_render_calls.push_back(kAddress);
  ctx.eax = 0;
  guest::Return(ctx);
}

void RecordDraw(X86Context& ctx, uint8_t*) {
  EXPECT_EQ(guest::Arg(ctx, 0), 2u);
  EXPECT_EQ(guest::Arg(ctx, 1), 2u);
  EXPECT_EQ(guest::Arg(ctx, 3), 16u);
  // Two 16-byte vertices follow each other: x at 0, y at 4 and the colour at 12, then the same
  // fields from offset 16.
  const uint32_t v = guest::Arg(ctx, 2);
  EXPECT_EQ(guest::Read32(v + 12), 0xFFFFFF00u);
  EXPECT_EQ(guest::Read32(v + 28), 0xFFFFFF00u);
  EXPECT_EQ(guest::ReadF32(v + 20), guest::ReadF32(v + 4));
  s_lines.push_back({guest::ReadF32(v), guest::ReadF32(v + 4), guest::ReadF32(v + 16)});
  // The routine removes its own four arguments, 4 * 4 = 16 bytes, whereas those behind RecordCall
  // leave the stack to the caller.
  guest::Return(ctx, 16);
}

class GameHeapMapTest : public GameHeapTest {
 protected:
  void SetUp() override {
    GameHeapTest::SetUp();
    s_lines.clear();
    s_render_calls.clear();
    // With the drawing routines replaced, the map runs without a device and leaves only its calls
    // and lines behind.
    RegisterGuest(0x1C810, RecordCall<0x1C810>);
    RegisterGuest(0x135D0, RecordCall<0x135D0>);
    RegisterGuest(0x14600, RecordCall<0x14600>);
    RegisterGuest(0x35360, RecordCall<0x35360>);
    RegisterGuest(0x1FDF0, RecordCall<0x1FDF0>);
    RegisterGuest(0x1F570, RecordCall<0x1F570>);
    RegisterGuest(0x1F6A0, RecordCall<0x1F6A0>);
    RegisterGuest(0xDCE30, RecordCall<0xDCE30>);
    RegisterGuest(0xEC970, RecordDraw);
  }
};

TEST_F(GameHeapMapTest, EveryFreeBlockIsOneLineScaledTo600Units) {
  SmallHeap(600 * 32);                      // 32 bytes a unit
  const uint32_t a = Alloc(heap_, 32 * 9);  // 320 bytes: units 0..9
  Alloc(heap_, 32);                         // units 10..11
  Free(heap_, a);
  // The map starts at x = 20. The freed 320 bytes span units 0 to 10, so 20 to 30; the used 64
  // bytes end at unit 12, so the second line runs from 32 to 620.
  CallCdecl(sub_0007A2B0, {heap_, 20, 454});
  ASSERT_EQ(s_lines.size(), 2u);
  EXPECT_FLOAT_EQ(s_lines[0].x0, 20);
  EXPECT_FLOAT_EQ(s_lines[0].x1, 30);
  EXPECT_FLOAT_EQ(s_lines[0].y0, 454);
  EXPECT_FLOAT_EQ(s_lines[1].x0, 32);
  EXPECT_FLOAT_EQ(s_lines[1].x1, 620);
  EXPECT_EQ(s_render_calls.front(), 0x1C810u);
  EXPECT_EQ(std::count(s_render_calls.begin(), s_render_calls.end(), 0xDCE30u), 2);
}

TEST_F(GameHeapMapTest, HeapBelow600BytesIsADivideError) {
  SmallHeap(512);
  // The bytes per unit are a whole number, and 512 / 600 gives 0, which the map then divides by.
  EXPECT_DEATH(CallCdecl(sub_0007A2B0, {heap_, 20, 454}), "divide error");
}

}  // namespace

namespace {

std::vector<uint32_t> s_handed;

TEST_F(GameHeapTest, DiagnosticHandOffPassesValuePointerAndUsableSize) {
  s_handed.clear();
  // The lambda captures nothing and so collects into a vector at file level, which has to be
  // cleared first.
  RegisterGuest(0x5A940, [](X86Context& ctx, uint8_t*) {
    for (int i = 0; i < 3; ++i) s_handed.push_back(guest::Arg(ctx, i));
    ctx.eax = 0;
    guest::Return(ctx);
  });
  SmallHeap(0x400);
  const uint32_t p = Alloc(heap_, 40);
  // A null pointer hands nothing on, so the three values below come from the second call alone.
  // The usable size is 64, because 40 + 32 = 72 rounds up to a 96-byte block.
  CallCdecl(sub_0007A230, {0, 9});
  CallCdecl(sub_0007A230, {p, 9});
  EXPECT_EQ(s_handed, (std::vector<uint32_t>{9, p, 64}));
}

}  // namespace
