// The run-time library's float-to-integer conversion.
#include <cmath>

#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/x87.h"
#include "tests/harness/guest_test.h"

// Calls the guest conversion with a value on top of the x87 stack and checks the 64-bit result, a
// single pop, and that the 99.0 beneath survives.
GUEST_DECLARE(000E3930);

namespace {

using FloatToInt = harness::GuestTest;

TEST_F(FloatToInt, PopsTheTopAndTruncatesTowardZeroIntoEdxEax) {
  struct Case {
    double value;
    uint64_t result;
  };
  // ~1 is -2 in two's complement. 1e30 and NaN do not fit 64 bits and give the x87's
  // 0x8000000000000000.
  for (const Case& c : {Case{2.7, 2}, Case{-2.7, ~uint64_t{1}}, Case{-0.5, 0},
                        Case{4886718345.9, 0x123456789}, Case{-1, ~uint64_t{0}},
                        Case{1e30, 0x8000000000000000}, Case{std::nan(""), 0x8000000000000000}}) {
    x87::Push(ctx(), 99.0);
    x87::Push(ctx(), c.value);
    const uint32_t top = ctx().fpu_top;
    CallCdecl(sub_000E3930);
    EXPECT_EQ(Result64(), c.result) << c.value;
    EXPECT_EQ(ctx().fpu_top, (top + 1) & 7);
    EXPECT_EQ(x87::Pop(ctx()), 99.0);
  }
}

}  // namespace
