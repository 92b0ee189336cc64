// The image launch: the title's own hook first, then the path rules, and the
// storage-management launch that comes back instead of ending the game.
#include <gtest/gtest.h>

#include "runtime/hle/xapi/image_launch.h"
#include "tests/harness/guest_test.h"

namespace {

constexpr uint32_t kHook = 0x2F000;
uint32_t g_hook_path, g_hook_data;

class ImageLaunchTest : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    guest::Write32(xapi::kImageLaunchHook, 0);
  }
  uint32_t Launch(uint32_t path, uint32_t data = 0x1234) {
    return CallStdcall(sub_000DF50B, {path, data});
  }
  uint32_t Path(const char* text) {
    WriteString(Scratch(), text);
    return Scratch();
  }
};

TEST_F(ImageLaunchTest, AnInstalledHookTakesEveryLaunch) {
  RegisterGuest(kHook, [](X86Context& ctx, uint8_t*) {
    g_hook_path = guest::Arg(ctx, 0);
    g_hook_data = guest::Arg(ctx, 1);
    ctx.eax = 0x77;
    guest::Return(ctx, 8);
  });
  guest::Write32(xapi::kImageLaunchHook, kHook);
  EXPECT_EQ(Launch(0, 0x5150), 0x77u);
  EXPECT_EQ(g_hook_path, 0u);
  EXPECT_EQ(g_hook_data, 0x5150u);
}

TEST_F(ImageLaunchTest, PathsOffTheTitleDriveAreRefused) {
  for (const char* path : {"e:\\x.xbe", "d:/x.xbe", "dx\\x", "", "c:\\d:\\"})
    EXPECT_EQ(Launch(Path(path)), xapi::kBadLaunchPath) << path;
}

TEST_F(ImageLaunchTest, StorageManagementComesBackWithOneLogLine) {
  // The log is the process's: only what this launch adds counts.
  const size_t start = harness::LogText().size();
  EXPECT_EQ(Launch(0), 0u);
  const std::string log = harness::LogText().substr(start);
  const auto first = log.find("image launch:");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(log.find("image launch:", first + 1), std::string::npos);
}

TEST_F(ImageLaunchTest, ATitleImageIsNotBuilt) {
  EXPECT_DEATH(Launch(Path("D:\\default.xbe")), "not built");
}

}  // namespace
