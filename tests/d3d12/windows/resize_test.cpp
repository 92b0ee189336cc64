// The window changes size under the renderer: the next present follows it,
// and the picture keeps its aspect, centred with black beside or above it.
// The presents are read back from the back buffer.
#include "tests/d3d12/windows/device_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "runtime/app/native_window.h"
#include "runtime/app/settings/settings.h"

namespace d3d12_device_test {
namespace {

constexpr uint32_t kPicture = 0xFFC03010, kBlack = 0xFF000000;

class Resize : public DeviceTest {};

TEST_F(Resize, ThePresentFollowsTheWindowAndKeepsTheAspect) {
  const gpu::Surface front = vulkan_test::LinearSurface(Heap(), 640, 480);
  const float aspect = app::Widescreen() ? 16.0f / 9 : 4.0f / 3;
  const struct { int width, height; } sizes[] = {{800, 450}, {400, 600}, {640, 480}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height);
    ASSERT_TRUE(SetWindowPos(app::NativeWindow(), nullptr, 0, 0, size.width, size.height,
                             SWP_NOZORDER | SWP_NOACTIVATE));
    ClearColor(front, kPicture);
    Renderer().CaptureNextPresent();
    Renderer().Present(front);
    std::vector<uint8_t> bgra;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(Renderer().ReadCapture(bgra, width, height));
    ASSERT_EQ(width, static_cast<uint32_t>(size.width));
    ASSERT_EQ(height, static_cast<uint32_t>(size.height));
    const float picture_width = std::min(aspect * size.height, static_cast<float>(size.width));
    const float picture_height = picture_width / aspect;
    const float left = (size.width - picture_width) / 2, top = (size.height - picture_height) / 2;
    auto pixel = [&](int x, int y) {
      uint32_t p;
      std::memcpy(&p, &bgra[(static_cast<size_t>(y) * width + x) * 4], 4);
      return p;
    };
    // One pixel inside each edge of the picture, and one outside where
    // there is room.
    const int l = static_cast<int>(std::ceil(left)), r = static_cast<int>(left + picture_width) - 1;
    const int t = static_cast<int>(std::ceil(top)), b = static_cast<int>(top + picture_height) - 1;
    for (const auto& [x, y] :
         {std::pair{l, t}, std::pair{r, b}, std::pair{(l + r) / 2, (t + b) / 2}})
      EXPECT_EQ(pixel(x, y), kPicture) << x << "," << y;
    if (l > 0) {
      EXPECT_EQ(pixel(l - 1, t), kBlack) << "left of the picture";
    }
    if (r + 1 < size.width) {
      EXPECT_EQ(pixel(r + 1, t), kBlack) << "right of the picture";
    }
    if (t > 0) {
      EXPECT_EQ(pixel(l, t - 1), kBlack) << "above the picture";
    }
    if (b + 1 < size.height) {
      EXPECT_EQ(pixel(l, b + 1), kBlack) << "below the picture";
    }
  }
}

}  // namespace
}  // namespace d3d12_device_test
