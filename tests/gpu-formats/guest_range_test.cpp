// Guest ranges that would run past the top of the 4 GB window.
#include <gtest/gtest.h>

#include "runtime/cpu/guest_range.h"
#include "tests/gpu-formats/resource_fixture.h"

namespace {

// Checks the test that decides whether an address and a byte count stay inside the 4 GB window,
// and the log line a refusal leaves. A range may end exactly at 4 GB: FFFFFFF0 + 16 passes, one
// byte more does not.
class GuestRangeTest : public harness::GuestTest {};

TEST_F(GuestRangeTest, EndIsComputedIn64Bits) {
  EXPECT_TRUE(guest::CheckRange(0xFFFFFFF0u, 16, "test range"));
  EXPECT_TRUE(guest::CheckRange(0, 0x100000000ull, "test range"));
  EXPECT_TRUE(guest::CheckRange(0xFFFFFFFFu, 0, "test range"));
  EXPECT_FALSE(guest::CheckRange(0xFFFFFFF0u, 17, "test range"));
  EXPECT_FALSE(guest::CheckRange(2, 0xFFFFFFFFull, "test range")) << "wraps in 32 bits";
  // The 64-bit sum would be 0xFFFF, so adding first and comparing afterwards would accept it.
  EXPECT_FALSE(guest::CheckRange(0x10000, ~0ull, "test range")) << "wraps in 64 bits too";
}

TEST_F(GuestRangeTest, EachRefusalIsLoggedOnce) {
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(guest::CheckRange(0xFFFFFF00u + i, 0x200, "first"));
  EXPECT_FALSE(guest::CheckRange(0x80000000u, 0x80000001ull, "second"));
  EXPECT_EQ(gpu_test::LogCount("first: guest range FFFFFF00+200 runs past 4 GB, refused"), 1);
  // The shorter text matches whatever the address, so the refusals at FFFFFF01 and FFFFFF02 added
  // no line under the same label.
  EXPECT_EQ(gpu_test::LogCount("first: guest range"), 1);
  EXPECT_EQ(gpu_test::LogCount("second: guest range 80000000+80000001 runs past 4 GB"), 1);
}

}  // namespace
