// Four floats packed as one A8R8G8B8 word.
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/gpu/texture/pack_color.h"

namespace {

// Takes floats in the order red, green, blue, alpha and puts alpha in the top byte; 0.5 * 255 =
// 127.5 rounds up to 128.
TEST(PackColor, ClampsScalesAndRounds) {
  EXPECT_EQ(gpu::PackColor({2.0f, -1.0f, 0.5f, 1.0f}), 0xFFFF0080u) << "A255 R255 G0 B128";
  EXPECT_EQ(gpu::PackColor({0.0f, 0.0f, 0.0f, 0.0f}), 0u);
  EXPECT_EQ(gpu::PackColor({1.0f / 255, 0.498f, 0.502f, 0.25f}), 0x40017F80u);
  // NaN becomes 0, infinities clamp.
  EXPECT_EQ(gpu::PackColor({NAN, INFINITY, -INFINITY, 1.0f}), 0xFF00FF00u);
}

}  // namespace
