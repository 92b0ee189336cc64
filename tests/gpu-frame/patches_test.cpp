// The title's patches: routines that waited on the graphics chip return at
// once, and the screen-clear wrapper runs the game's routine once per call
// (the game's own screen clear, which clears through the clear hook).
#include "tests/gpu-frame/frame_fixture.h"

D3D_HOOK(000EF960);
D3D_HOOK(000EFAA0);
D3D_HOOK(000EB640);
D3D_HOOK(00016C50);

namespace frametest {
namespace {

// A guest loop that asks until the chip is idle.
void WaitUntilIdle(X86Context& ctx, uint8_t*) {
  uint32_t asked = 0;
  do {
    guest::Call(ctx, &sub_000EB640);
    ++asked;
  } while (ctx.eax != 0 && asked < 1000);
  ctx.eax = asked;
  guest::Return(ctx);
}

using Patches = FrameTest;

TEST_F(Patches, ChipWaitsReturnAtOnce) {
  EXPECT_EQ(CallCdecl(&WaitUntilIdle, {}, {.eax = 7}), 1u);
  EXPECT_EQ(CallCdecl(&sub_000EF960, {}, {.eax = 0x1234}), 0x1234u);
  EXPECT_EQ(CallCdecl(&sub_000EFAA0, {}, {.eax = 0x5678}), 0x5678u);
}

TEST_F(Patches, ScreenClearRunsTheGameRoutineOncePerCall) {
  CreateDevice();
  for (uint32_t i = 0; i < 12; ++i) {
    CallCdecl(&sub_00016C50, {i % 3});
    EXPECT_EQ(guest::Read32(0x9A1D18), i % 3);
  }
  Drain();
  EXPECT_EQ(journal()->Count("Clear"), 12u);
}

}  // namespace
}  // namespace frametest
