// Window placement and full-screen rules as pure functions.
#include <gmock/gmock.h>

#include "runtime/app/display/display.h"

namespace {

constexpr app::Rect kWork{0, 0, 1920, 1040};
// Added to a 1280x720 client area this makes 8 + 1280 + 8 = 1296 by 31 + 720 + 8 = 759.
constexpr app::Borders kFrame{8, 31, 8, 8};

TEST(WindowedPlacement, AFittingWindowIsCentredUnscaled) {
  const app::Rect r = app::WindowedPlacement(1280, 720, kWork, kFrame);
  EXPECT_EQ(r.w, 1296);
  EXPECT_EQ(r.h, 759);
  EXPECT_EQ(r.x, (1920 - 1296) / 2);
  EXPECT_EQ(r.y, (1040 - 759) / 2);
}

// The work area starts at 100,40, so the centring has to add its origin. The scale is about 0.929:
// the width becomes 1799 and x is 100 + 121 / 2 = 160.
TEST(WindowedPlacement, ATallerWindowShrinksWholeAndStaysCentred) {
  const app::Rect r = app::WindowedPlacement(1920, 1080, {100, 40, 1920, 1040}, kFrame);
  // Outer 1936x1119, scaled by min(1920/1936, 1040/1119) = 1040/1119.
  const double s = 1040.0 / 1119.0;
  EXPECT_EQ(r.w, static_cast<int>(s * 1936));
  EXPECT_EQ(r.h, static_cast<int>(s * 1119));
  EXPECT_EQ(r.x, 100 + (1920 - r.w) / 2);
  EXPECT_EQ(r.y, 40 + (1040 - r.h) / 2);
}

TEST(NeedsModeChange, OnlyForASetSizeOtherThanTheDesktops) {
  EXPECT_FALSE(app::NeedsModeChange(0, 0, 1920, 1080));
  // A size with one side at 0 counts as not set.
  EXPECT_FALSE(app::NeedsModeChange(1280, 0, 1920, 1080));
  EXPECT_FALSE(app::NeedsModeChange(1920, 1080, 1920, 1080));
  EXPECT_TRUE(app::NeedsModeChange(1280, 720, 1920, 1080));
}

}  // namespace
