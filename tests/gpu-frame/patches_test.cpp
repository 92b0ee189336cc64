// The title's patches: routines that waited on the graphics chip return at
// once, and the screen-clear wrapper runs the game's routine once per call.
#include "tests/gpu-frame/frame_fixture.h"

D3D_HOOK(000EF960);
D3D_HOOK(000EFAA0);
D3D_HOOK(000EB640);
D3D_HOOK(00016C50);

namespace {
int g_clears = 0;
}  // namespace

// A stand-in for the game's screen clear: stores the mode as the game's does.
extern "C" void __imp__sub_00016C50(X86Context& ctx, uint8_t*) {
  ++g_clears;
  guest::Write32(0x9A1D18, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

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
  for (uint32_t i = 0; i < 12; ++i) {
    CallCdecl(&sub_00016C50, {i % 3});
    EXPECT_EQ(g_clears, static_cast<int>(i + 1));
    EXPECT_EQ(guest::Read32(0x9A1D18), i % 3);
  }
}

}  // namespace
}  // namespace frametest
