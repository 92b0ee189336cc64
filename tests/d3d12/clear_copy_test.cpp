// Clear rectangles and values, and how copies are made.
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/gpu/d3d12/logic/clear_copy.h"

namespace {

using namespace gpu::d3d12;

// Checks how guest rectangles and depth values are scaled and bounded for a clear, and how a
// surface copy picks its path, its sample count and its box. The functions take plain numbers or a
// bare guest state, so no device is needed. Guest coordinates are multiplied by the render scale
// first and then cut to the host surface, and the expected values below follow from that order.
TEST(Clear, RectanglesAtTheRenderScale) {
  gpu::State state;
  state.viewport = {0, 0, 640, 480, 0, 1};
  std::vector<IntRect> rects = ClearRects(state, 0, nullptr, 2.0, 1280, 960);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].left, 0);
  EXPECT_EQ(rects[0].top, 0);
  EXPECT_EQ(rects[0].right, 1280);
  EXPECT_EQ(rects[0].bottom, 960);
  // Doubled, the first rectangle is -20..100 on both axes and loses its negative part. The second
  // becomes 1200..1400 by 800..1000 and is cut at 1280 and 960.
  const IntRect guest[2] = {{-10, -10, 50, 50}, {600, 400, 700, 500}};
  rects = ClearRects(state, 2, guest, 2.0, 1280, 960);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0].left, 0);
  EXPECT_EQ(rects[0].top, 0);
  EXPECT_EQ(rects[0].right, 100);
  EXPECT_EQ(rects[0].bottom, 100);
  EXPECT_EQ(rects[1].right, 1280);
  EXPECT_EQ(rects[1].bottom, 960);
  // 1 x 1.5 = 1.5 becomes 1, and 3 x 1.5 = 4.5 becomes 4.
  const IntRect third{1, 1, 3, 3};
  const IntRect r = HostRect(third, 1.5, 100, 100);
  EXPECT_EQ(r.left, 1) << "truncated";
  EXPECT_EQ(r.right, 4);
}

TEST(Clear, DepthStaysWithinZeroToOne) {
  EXPECT_EQ(ClearDepth(1.5f), 1.0f);
  EXPECT_EQ(ClearDepth(-0.5f), 0.0f);
  EXPECT_EQ(ClearDepth(0.25f), 0.25f);
  // NaN compares false with everything, so a plain pair of range checks could let it through.
  EXPECT_EQ(ClearDepth(NAN), 0.0f);
}

TEST(Copy, ThePathFollowsWhatTheGpuDrew) {
  EXPECT_EQ(ChooseCopy(true, true), CopyPath::kTarget);
  EXPECT_EQ(ChooseCopy(true, false), CopyPath::kIdleTarget);
  EXPECT_EQ(ChooseCopy(false, false), CopyPath::kMemory);
  EXPECT_STREQ(CopyPathName(CopyPath::kTarget), "target");
  EXPECT_STREQ(CopyPathName(CopyPath::kIdleTarget), "idle target");
  EXPECT_STREQ(CopyPathName(CopyPath::kMemory), "memory");
}

TEST(Copy, ShrinkingAcrossRenderScalesSamplesMore) {
  EXPECT_EQ(CopySamples(1280, 640, 640, 640), 2u);  // x2 into x1
  EXPECT_EQ(CopySamples(640, 640, 1280, 640), 1u);  // enlarging
  EXPECT_EQ(CopySamples(1280, 640, 1280, 640), 1u);
  EXPECT_EQ(CopySamples(960, 640, 640, 640), 2u);  // x1.5 rounds up
}

TEST(Copy, SameFormatBoxesFitTheDestination) {
  const uint32_t rect[4] = {10, 10, 50, 40};
  CopyBox b = SameFormatBox(rect, nullptr, 2.0, 1280, 960, 1280, 960);
  EXPECT_TRUE(b.copy);
  EXPECT_EQ(b.left, 20u);
  EXPECT_EQ(b.right, 100u);
  EXPECT_EQ(b.x, 20u);
  // 630 x 2 = 1260 leaves 20 host pixels before the edge at 1280, so the source right edge moves
  // from 100 to 20 + 20 = 40.
  const uint32_t point[2] = {630, 0};
  b = SameFormatBox(rect, point, 2.0, 1280, 960, 1280, 960);
  EXPECT_TRUE(b.copy);
  EXPECT_EQ(b.x, 1260u);
  EXPECT_EQ(b.right, 40u) << "cut so that it ends at the destination's edge";
  const uint32_t outside[2] = {700, 0};
  EXPECT_FALSE(SameFormatBox(rect, outside, 2.0, 1280, 960, 1280, 960).copy);
  // Left 50 lies beyond right 10, so there is nothing to copy.
  const uint32_t empty[4] = {50, 10, 10, 40};
  EXPECT_FALSE(SameFormatBox(empty, nullptr, 1.0, 640, 480, 640, 480).copy);
}

}  // namespace
