// Where the picture sits in the window, the gamma table and scale changes.
#include <gtest/gtest.h>

#include <array>

#include "runtime/gpu/d3d12/logic/numbers.h"
#include "runtime/gpu/d3d12/logic/presentation.h"

namespace {

using namespace gpu::d3d12;

// The expected rectangles follow from fitting a 4:3 picture, or 16:9 when `wide` is set, and
// centring what is left over. At 1280x720 the height limits a 4:3 picture: 720 * 4 / 3 = 960 wide,
// with (1280 - 960) / 2 = 160 at each side. At 1024x1024 the width limits a wide one: 1024 * 9 /
// 16 = 576 high, with 224 above and below.
TEST(Presentation, LetterboxKeepsTheAspect) {
  struct Case {
    uint32_t w, h;
    bool wide;
    FloatRect want;
  };
  const Case cases[] = {
      {1280, 720, false, {160, 0, 960, 720}}, {1920, 1080, false, {240, 0, 1440, 1080}},
      {1920, 1080, true, {0, 0, 1920, 1080}}, {1024, 1024, true, {0, 224, 1024, 576}},
      {640, 480, false, {0, 0, 640, 480}},
  };
  for (const Case& c : cases) {
    const FloatRect r = Letterbox(c.w, c.h, c.wide);
    EXPECT_FLOAT_EQ(r.x, c.want.x) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(r.y, c.want.y) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(r.width, c.want.width) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(r.height, c.want.height) << c.w << "x" << c.h;
  }
}

TEST(Presentation, TheGammaTableAppliesOnlyWhenTheRampIsNotTheIdentity) {
  // The ramp is three planes of 256 bytes, red, green, then blue, while the texels interleave four
  // bytes per entry. Filling each plane with its own index makes the identity.
  std::array<uint8_t, 768> ramp;
  for (int c = 0; c < 3; ++c) {
    for (int i = 0; i < 256; ++i) ramp[c * 256 + i] = static_cast<uint8_t>(i);
  }
  std::array<uint8_t, 1024> texels;
  // The texels are written even when the result is false: entry 200 holds 200 with an opaque
  // alpha.
  EXPECT_FALSE(GammaTexels(ramp.data(), texels));
  EXPECT_EQ(texels[4 * 200 + 0], 200);
  EXPECT_EQ(texels[4 * 200 + 3], 255);

  ramp[512 + 255] = 128;  // blue[255]
  EXPECT_TRUE(GammaTexels(ramp.data(), texels));
  // Texels are blue, green, red, alpha: full blue darkens, the rest stays.
  EXPECT_EQ(texels[4 * 255 + 0], 128);
  EXPECT_EQ(texels[4 * 255 + 1], 255);
  EXPECT_EQ(texels[4 * 255 + 2], 255);
  // The entry just below the changed one keeps its value, so a single ramp byte affects a single
  // texel.
  EXPECT_EQ(texels[4 * 254 + 0], 254);
}

TEST(Presentation, OnlyARealScaleChangeRebuildsTargets) {
  EXPECT_TRUE(ScaleChanged(1.0f, 1.5f));
  EXPECT_TRUE(ScaleChanged(2.0f, 1.5f));
  // A difference of 0.00005 in either direction counts as the same scale, so float noise does not
  // cause a rebuild.
  EXPECT_FALSE(ScaleChanged(1.0f, 1.00005f));
  EXPECT_FALSE(ScaleChanged(1.0f, 0.99995f));
}

TEST(Presentation, SizesAndPresentFlags) {
  EXPECT_EQ(SwapExtent(0), 1u);  // a minimised window
  EXPECT_EQ(SwapExtent(-4), 1u);
  EXPECT_EQ(SwapExtent(800), 800u);
  EXPECT_EQ(Scaled(1.5f, 640), 960u);
  EXPECT_EQ(Scaled(1.5f, 480), 720u);
  // 0.25 * 1 is less than a whole pixel; the result is held at 1 because a texture cannot have a
  // zero extent.
  EXPECT_EQ(Scaled(0.25f, 1), 1u);
  const PresentMode vsync = ChoosePresent(true, true);
  EXPECT_EQ(vsync.interval, 1u);
  EXPECT_EQ(vsync.flags, 0u);
  // The tearing flag needs both no vsync and tearing support. DXGI accepts it only with a sync
  // interval of 0, which is why the vsync case above carries no flags although tearing is
  // supported.
  const PresentMode tear = ChoosePresent(false, true);
  EXPECT_EQ(tear.interval, 0u);
  EXPECT_EQ(tear.flags, kPresentAllowTearing);
  EXPECT_EQ(ChoosePresent(false, false).flags, 0u);
}

}  // namespace
