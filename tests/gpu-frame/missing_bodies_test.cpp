// A hook that continues into a translated body ends in the guest trap,
// naming it, when this program has no such body.
#include "tests/gpu-frame/frame_fixture.h"

D3D_HOOK(000F09E0);

namespace frametest {
namespace {

using MissingBodyDeathTest = FrameTest;

TEST_F(MissingBodyDeathTest, ResourceLockWithoutTheLibraryBodyTraps) {
  EXPECT_DEATH(CallStdcall(&sub_000F09E0, {0, 0, 0, 0, 0, 0}), "__imp__sub_000F09E0");
}

}  // namespace
}  // namespace frametest
