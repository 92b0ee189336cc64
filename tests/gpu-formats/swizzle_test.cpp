// The console's swizzled texel order.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/gpu/texture/swizzle.h"

namespace {

// Checks how the bits of x, y and z are spread over a texel's index: MakeSwizzleMasks picks the
// index bits each coordinate owns, Deposit places a coordinate into its mask, and SwizzleIndex
// joins the results. The masks must not overlap and must together cover the level, or two texels
// would share an index.
TEST(Swizzle, WideLevelInterleavesThenGivesXTheRest) {
  const gpu::SwizzleMasks m = gpu::MakeSwizzleMasks(64, 4, 1);
  EXPECT_EQ(m.x, 0xF5u);
  EXPECT_EQ(m.y, 0x0Au);
  EXPECT_EQ(m.z, 0u);
  EXPECT_EQ(gpu::Deposit(5, m.x), 0x11u) << "x = 5 takes bits 0 and 4";
  EXPECT_EQ(gpu::Deposit(3, m.y), 0x0Au) << "y = 3 takes bits 1 and 3";
  EXPECT_EQ(gpu::SwizzleIndex(m, 5, 3), 27u);
  // The index counts texels, so a texel of four bytes at index 27 (0x11 | 0x0A) starts at byte
  // 108.
  EXPECT_EQ(gpu::SwizzleIndex(m, 5, 3) * 4, 108u);
}

TEST(Swizzle, MasksOfOtherShapes) {
  struct Case {
    uint32_t w, h, d, x, y, z;
  };
  const Case cases[] = {
      {1, 1, 1, 0, 0, 0},                                     // a single texel is at byte 0
      {4, 64, 1, 0x05, 0xFA, 0},                              // tall: y keeps going once x runs out
      {4, 4, 4, 0x09, 0x12, 0x24},                            // volume: x, y, z in turn
      {8, 2, 2, 0x19, 0x02, 0x04}, {3, 5, 1, 0x05, 0x1A, 0},  // rounded up to 4 x 8
  };
  for (const Case& c : cases) {
    const gpu::SwizzleMasks m = gpu::MakeSwizzleMasks(c.w, c.h, c.d);
    EXPECT_EQ(m.x, c.x) << c.w << "x" << c.h << "x" << c.d;
    EXPECT_EQ(m.y, c.y) << c.w << "x" << c.h << "x" << c.d;
    EXPECT_EQ(m.z, c.z) << c.w << "x" << c.h << "x" << c.d;
  }
}

TEST(Swizzle, EveryTexelOfALevelGetsItsOwnIndex) {
  for (auto [w, h, d] : {std::tuple{16u, 16u, 1u}, {64u, 4u, 1u}, {2u, 32u, 1u}, {8u, 4u, 2u}}) {
    const gpu::SwizzleMasks m = gpu::MakeSwizzleMasks(w, h, d);
    std::vector<int> seen(w * h * d);
    for (uint32_t z = 0; z < d; ++z)
      for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
          const uint32_t i = gpu::SwizzleIndex(m, x, y, z);
          // The bound is checked first because seen has one slot per texel; ASSERT leaves the test
          // before a slot outside it is touched.
          ASSERT_LT(i, seen.size());
          ++seen[i];
        }
    for (int n : seen) ASSERT_EQ(n, 1) << w << "x" << h << "x" << d;
  }
}

}  // namespace
