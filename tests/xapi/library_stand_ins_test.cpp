// The run-time library's heap, exit list and frame handler, the system
// library's contiguous release and the graphics library's vertical-blank
// callback store.
#include <gtest/gtest.h>

#include <set>

#include "runtime/hle/crt/exit_list.h"
#include "runtime/hle/crt/heap.h"
#include "runtime/hle/d3d8/vertical_blank_callback.h"
#include "runtime/hle/xapi/contiguous_free.h"
#include "runtime/hle/xapi/physical_alloc.h"
#include "tests/harness/guest_test.h"

namespace {

// Calls the guest's library routines by address and checks their return values and what they leave
// behind. The memory tests compare block addresses to prove that released room is handed out
// again, while the exit list and callback tests look at the recorded state itself. The exit list
// belongs to the process, so its test starts from whatever is already there.
class LibraryStandInsTest : public harness::GuestTest {};

TEST_F(LibraryStandInsTest, MallocGivesSeparateAlignedBlocksAndFreeReturnsThem) {
  std::set<uint32_t> blocks;
  for (const uint32_t size : {0u, 1u, 24u, 2048u, 100000u}) {
    const uint32_t block = CallCdecl(sub_000E40E1, {size});
    ASSERT_NE(block, 0u) << size;
    EXPECT_EQ(block % 16, 0u);
    // Writing the full requested size makes a block that is too short or overlaps another more
    // likely to show up in the steps that follow.
    guest::Fill(block, 0xAB, size);
    EXPECT_TRUE(blocks.insert(block).second);
  }
  // Rounding 0xFFFFFFF8 up to a multiple of 16 wraps to 0 in 32 bits, so the request must fail
  // with null instead of yielding a tiny block.
  EXPECT_EQ(CallCdecl(sub_000E40E1, {0xFFFFFFF8}), 0u);
  for (const uint32_t block : blocks) CallCdecl(sub_000E40EF, {block});
  CallCdecl(sub_000E40EF, {0});
  // Freed room is used again.
  const uint32_t again = CallCdecl(sub_000E40E1, {24});
  EXPECT_TRUE(blocks.count(again) == 1) << std::hex << again;
}

TEST_F(LibraryStandInsTest, TheExitListOnlyRecords) {
  std::vector<uint32_t> expected = crt::ExitRoutines();  // the process's list so far
  EXPECT_EQ(CallCdecl(sub_000E40CF, {0xEAAA0}), 0u);
  EXPECT_EQ(CallCdecl(sub_000E40CF, {0xEAAC0}), 0u);
  expected.insert(expected.end(), {0xEAAA0, 0xEAAC0});
  EXPECT_EQ(crt::ExitRoutines(), expected);
}

TEST_F(LibraryStandInsTest, ContiguousMemoryIsReleased) {
  const uint32_t first = CallStdcall(sub_000DDB17, {18432, 0xFFFFFFFF, 0, 0x204});
  ASSERT_NE(first, 0u);
  CallStdcall(sub_000DDB5A, {first});
  CallStdcall(sub_000DDB5A, {0});
  // An identical request lands on the same address only if the first block was really given back.
  EXPECT_EQ(CallStdcall(sub_000DDB17, {18432, 0xFFFFFFFF, 0, 0x204}), first);
}

TEST_F(LibraryStandInsTest, TheVerticalBlankCallbackIsStoredForTheDevice) {
  MapImage();
  CallStdcall(sub_000EB020, {0xDC890});
  EXPECT_EQ(guest::Read32(d3d::kVerticalBlankCallback), 0xDC890u);
  CallStdcall(sub_000EB020, {0});
  EXPECT_EQ(guest::Read32(d3d::kVerticalBlankCallback), 0u);
}

TEST_F(LibraryStandInsTest, TheFrameHandlerEndsInTheTrap) {
  // The death test runs the call in a child process, so the trap does not end the test run.
  EXPECT_DEATH(CallCdecl(sub_000E420D, {0, 0, 0, 0}), "run-time exception frame handler reached");
}

}  // namespace
