// The run-time library's maths routines, replaced on the guest x87 stack.
#include <cmath>
#include <numbers>

#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/x87.h"
#include "tests/harness/guest_test.h"

GUEST_DECLARE(000E3798);
GUEST_DECLARE(000E37B5);
GUEST_DECLARE(000E3864);
GUEST_DECLARE(000E3881);
GUEST_DECLARE(000E35A8);

namespace {

class MathsReplacements : public harness::GuestTest {
 protected:
  // Runs a register-argument routine on ST(0) = v and returns ST(0).
  double OnTop(X86Function fn, double v) {
    x87::Push(ctx(), v);
    const uint32_t top = ctx().fpu_top;
    CallCdecl(fn);
    EXPECT_EQ(ctx().fpu_top, top);
    return x87::Pop(ctx());
  }
};

TEST_F(MathsReplacements, InverseTrigonometryOnTheStackTop) {
  EXPECT_DOUBLE_EQ(OnTop(sub_000E3798, 0.5), std::numbers::pi / 3);
  EXPECT_DOUBLE_EQ(OnTop(sub_000E37B5, 0.5), std::numbers::pi / 3);
  EXPECT_DOUBLE_EQ(OnTop(sub_000E3864, 0.5), std::numbers::pi / 6);
  EXPECT_DOUBLE_EQ(OnTop(sub_000E3881, -1.0), -std::numbers::pi / 2);
  // Outside [-1, 1]: the host's NaN, no trap.
  EXPECT_TRUE(std::isnan(OnTop(sub_000E3798, 2.0)));
  EXPECT_TRUE(std::isnan(OnTop(sub_000E3864, -1.5)));
}

TEST_F(MathsReplacements, PowerReadsBaseAndExponentFromTheStack) {
  // The power function's frame: base at esp + 4, exponent at esp + 12 (as
  // seen by the continuation, after its return address).
  ctx().esp -= 16;
  guest::WriteF64(ctx().esp, 2.0);
  guest::WriteF64(ctx().esp + 8, 10.0);
  // ST(0) holds the exponent, already loaded.
  EXPECT_DOUBLE_EQ(OnTop(sub_000E35A8, 10.0), 1024.0);
}

TEST_F(MathsReplacements, ReachableThroughTheFunctionMap) {
  x87::Push(ctx(), 0.0);
  guest::CallAddress(ctx(), 0xE3864);
  EXPECT_DOUBLE_EQ(x87::Pop(ctx()), 0.0);
}

}  // namespace
