// Which background copy a late lock receives.
#include <gtest/gtest.h>

#include "runtime/gpu/d3d12/logic/late_copies.h"

namespace {

using namespace gpu::d3d12;

TEST(LateCopies, TheNewestFinishedFreshCopyIsDeliveredOnce) {
  LateSlot slots[kLateSlots] = {{10, 1}, {12, 2}, {14, 3}};
  // Fence 13 done, present 4: slot 1 (fence 12) is the newest finished.
  int slot = -1;
  EXPECT_EQ(DecideLate(slots, 13, 4, 0, slot), LateDelivery::kDeliver);
  EXPECT_EQ(slot, 1);
  // Once delivered, the same copy is not written again.
  EXPECT_EQ(DecideLate(slots, 13, 4, 12, slot), LateDelivery::kDelivered);
  // Later the next slot finishes.
  EXPECT_EQ(DecideLate(slots, 14, 4, 12, slot), LateDelivery::kDeliver);
  EXPECT_EQ(slot, 2);
}

TEST(LateCopies, CopiesFivePresentsOldOrUnfinishedAreNotUsed) {
  LateSlot slots[kLateSlots] = {{10, 1}, {0, 0}, {20, 3}};
  EXPECT_EQ(ChooseLateSlot(slots, 15, 5), 0) << "4 presents old";
  EXPECT_EQ(ChooseLateSlot(slots, 15, 6), -1) << "5 presents old";
  EXPECT_EQ(ChooseLateSlot(slots, 9, 2), -1) << "nothing finished";
  int slot = 0;
  EXPECT_EQ(DecideLate(slots, 9, 2, 0, slot), LateDelivery::kNone);
  // Equal fences: the earlier slot wins.
  LateSlot tie[kLateSlots] = {{0, 0}, {8, 1}, {8, 1}};
  EXPECT_EQ(ChooseLateSlot(tie, 8, 1), 1);
}

}  // namespace
