// x87::Real: host arithmetic rounded as the guest's precision control says.
#include "runtime/cpu/x87_real.h"

#include <gtest/gtest.h>

namespace {

TEST(X87Real, RoundsEveryStepInSinglePrecisionOnly) {
  X86Context ctx{};
  const float a = 16777216.0f;  // 2^24: adding 1 is lost in single precision
  ctx.fpu_control = 0x07F;
  EXPECT_EQ((x87::Real(ctx, a) + x87::Real(ctx, 1.0) - x87::Real(ctx, a)).value(), 0.0);
  ctx.fpu_control = 0x27F;
  EXPECT_EQ((x87::Real(ctx, a) + x87::Real(ctx, 1.0) - x87::Real(ctx, a)).value(), 1.0);
  ctx.fpu_control = 0x37F;  // extended: held as a double here
  EXPECT_EQ((x87::Real(ctx, 1.0) / x87::Real(ctx, 3.0)).value(), 1.0 / 3.0);
}

TEST(X87Real, TranscendentalsAndLoadsAreNotRounded) {
  X86Context ctx{};
  ctx.fpu_control = 0x07F;
  EXPECT_EQ(Sin(x87::Real(ctx, 1.0)).value(), std::sin(1.0));
  EXPECT_EQ(x87::Real(ctx, 0.1).value(), 0.1);
  EXPECT_EQ(x87::Real(ctx, 0.1).Stored().value(), static_cast<double>(0.1f));
  EXPECT_EQ(Sqrt(x87::Real(ctx, 2.0)).value(), static_cast<double>(std::sqrt(2.0f)));
}

}  // namespace
