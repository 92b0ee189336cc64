// The mode-nine camera's up vector over the real vector and rotation
// routines, with the image's verticality constants.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "runtime/cpu/guest_function.h"
#include "tests/game-core/maths_image.h"

GUEST_DECLARE(0008BCC0);

namespace {

using game_core::kDoublePrecision;
using game_core::kSinglePrecision;

struct Vec {
  float x, y, z;
};

class UpVector : public game_core::MathsTest {
 protected:
  void SetUp() override {
    MathsTest::SetUp();
    guest::WriteF64(0x13FD38, 1.0);   // 1 - |d.y| ...
    guest::WriteF64(0x13FD30, 0.01);  // ... below this the view is near vertical
    ctx().fpu_control = kSinglePrecision;
    camera_ = Scratch();
    out_ = Scratch() + 64;
  }

  Vec Up(Vec eye, Vec target, float roll) {
    WriteFloats(camera_ + 8, {eye.x, eye.y, eye.z, target.x, target.y, target.z});
    WriteFloats(camera_ + 40, {roll});
    WriteFloats(out_, {7, 7, 7});
    CallCdecl(sub_0008BCC0, {out_}, {.esi = camera_});
    return {guest::ReadF32(out_), guest::ReadF32(out_ + 4), guest::ReadF32(out_ + 8)};
  }

  uint32_t camera_ = 0, out_ = 0;
};

TEST_F(UpVector, AHorizontalViewWithoutRollIsWorldUp) {
  for (const Vec target : {Vec{0, 0, 5}, Vec{-3, 0, 4}, Vec{10, 0, 0}}) {
    const Vec up = Up({1, 2, 3}, {1 + target.x, 2, 3 + target.z}, 0.0f);
    EXPECT_EQ(up.x, 0.0f);
    EXPECT_EQ(up.y, 1.0f);
    EXPECT_EQ(up.z, 0.0f);
  }
}

TEST_F(UpVector, TheRollTurnsUpAboutTheViewTheOtherWay) {
  // Looking along +z, a roll of a quarter turn brings up onto +x.
  const Vec up = Up({0, 0, 0}, {0, 0, 1}, std::numbers::pi_v<float> / 2);
  EXPECT_NEAR(up.x, 1.0f, 1e-6);
  EXPECT_NEAR(up.y, 0.0f, 1e-6);
  EXPECT_NEAR(up.z, 0.0f, 1e-6);
}

TEST_F(UpVector, ANearVerticalViewTakesUpAcrossItTowardsX) {
  // 1 - |d.y| is below the threshold: up is built from the x axis, so it
  // lies in the plane of the view and x and is perpendicular to the view.
  const float dx = 0.03f, dz = -0.05f;
  const Vec up = Up({0, 0, 0}, {dx, 1, dz}, 0.0f);
  const double n = std::sqrt(dx * dx + 1.0 + dz * dz);
  const double d[3] = {dx / n, 1 / n, dz / n};
  EXPECT_NEAR(up.x * d[0] + up.y * d[1] + up.z * d[2], 0.0, 1e-6);
  // (d x x-axis) = (0, d.z, -d.y): up has no part along it.
  EXPECT_NEAR(up.y * d[2] - up.z * d[1], 0.0, 1e-6);
  EXPECT_GT(up.x, 0.99f);
  EXPECT_NEAR(up.x * up.x + up.y * up.y + up.z * up.z, 1.0, 1e-6);
}

TEST_F(UpVector, ResultsFollowThePrecisionInForce) {
  const Vec eye{0.1f, 0.7f, -0.3f}, target{3.3f, 1.9f, 2.2f};
  const Vec single = Up(eye, target, 0.3f);
  ctx().fpu_control = kDoublePrecision;
  const Vec wide = Up(eye, target, 0.3f);
  // Both are the same unit vector to float accuracy ...
  EXPECT_NEAR(single.x, wide.x, 1e-6);
  EXPECT_NEAR(single.y, wide.y, 1e-6);
  EXPECT_NEAR(single.z, wide.z, 1e-6);
  // ... but the single-precision run rounded its intermediate values.
  EXPECT_TRUE(single.x != wide.x || single.y != wide.y || single.z != wide.z);
}

TEST_F(UpVector, AZeroLengthViewLeavesTheOutputAlone) {
  const Vec up = Up({1, 1, 1}, {1, 1, 1}, 0.0f);
  EXPECT_EQ(up.x, 7.0f);
  EXPECT_EQ(up.y, 7.0f);
  EXPECT_EQ(up.z, 7.0f);
}

}  // namespace
