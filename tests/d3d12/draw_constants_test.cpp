// The per-draw constant block: the viewport folded into the matrices, the
// column storage the shaders expect, lights and fog.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "runtime/gpu/d3d12/logic/draw_constants.h"

namespace {

using namespace gpu::d3d12;

gpu::Matrix Identity() {
  gpu::Matrix m{};
  m[0] = m[5] = m[10] = m[15] = 1;
  return m;
}

struct ConstantsTest : ::testing::Test {
  gpu::State state;
  ConstantInputs in;
  gpu::DrawConstants c;
  void SetUp() override {
    state.transforms[gpu::kWorldTransform0] = Identity();
    state.transforms[gpu::kViewTransform] = Identity();
    state.transforms[gpu::kProjectionTransform] = Identity();
    in.transform = true;
    in.extent_width = 640;
    in.extent_height = 480;
  }
  void Fill() {
    std::memset(&c, 0, sizeof c);
    FillDrawConstants(state, in, c);
  }
};

TEST_F(ConstantsTest, TheViewportIsFoldedIntoClipSpace) {
  state.viewport = {320, 0, 320, 240, 0, 1};  // the top-right quarter
  Fill();
  // Columns: wvp[0..3] is column 0. x' = 0.5 x + 0.5, y' = 0.5 y + 0.5.
  EXPECT_FLOAT_EQ(c.wvp[0], 0.5f);
  EXPECT_FLOAT_EQ(c.wvp[3], 0.5f);
  EXPECT_FLOAT_EQ(c.wvp[5], 0.5f);
  EXPECT_FLOAT_EQ(c.wvp[7], 0.5f);
  EXPECT_FLOAT_EQ(c.wvp[10], 1.0f);
  EXPECT_FLOAT_EQ(c.surf[0], 640.0f);
  EXPECT_FLOAT_EQ(c.surf[2], 1.0f / gpu::kDepthScale24);
}

TEST_F(ConstantsTest, MatricesAreStoredAsColumns) {
  gpu::Matrix world = Identity();
  world[12] = 5;  // a translation in x (row vectors: the last row)
  state.transforms[gpu::kWorldTransform0] = world;
  Fill();
  EXPECT_FLOAT_EQ(c.wv[3], 5.0f) << "column 0 ends with the x translation";
  EXPECT_FLOAT_EQ(c.wv[12], 0.0f);
  // The normal matrix of a scaling by 2 is a scaling by 0.5; singular ones are zero.
  world = Identity();
  world[0] = world[5] = world[10] = 2;
  state.transforms[gpu::kWorldTransform0] = world;
  Fill();
  EXPECT_FLOAT_EQ(c.wvn[0], 0.5f);
  world[10] = 0;
  state.transforms[gpu::kWorldTransform0] = world;
  Fill();
  for (float f : c.wvn) EXPECT_EQ(f, 0.0f);
}

TEST_F(ConstantsTest, OnlyLightsTheKeyUsesAreWritten) {
  state.lights[1].diffuse = {1, 0.5f, 0.25f, 1};
  state.lights[1].theta = 0;
  state.lights[2].diffuse = {1, 1, 1, 1};
  in.fixed.lights = 3u << 2;  // light 1 directional, light 2 off
  Fill();
  EXPECT_FLOAT_EQ(c.lt[7][1], 0.5f);
  EXPECT_FLOAT_EQ(c.lt[13][0], 1.0f) << "cos(theta / 2)";
  EXPECT_FLOAT_EQ(c.lt[14][0], 0.0f) << "light 2 stays zero";
  in.transform = false;
  Fill();
  EXPECT_FLOAT_EQ(c.lt[7][1], 0.0f) << "pretransformed vertices and programs need none";
}

TEST_F(ConstantsTest, FogAndComparisons) {
  state.render_states[92] = 1;
  in.program = true;
  Fill();
  EXPECT_FLOAT_EQ(c.fogp[0], 1.0f);
  EXPECT_FLOAT_EQ(c.fogp[3], 3.0f);
  state.render_states[93] = 3;  // linear fog
  const float start = 10, end = 20;
  std::memcpy(&state.render_states[94], &start, 4);
  std::memcpy(&state.render_states[95], &end, 4);
  Fill();
  EXPECT_FLOAT_EQ(c.fogp[0], 10.0f);
  EXPECT_FLOAT_EQ(c.fogp[1], 20.0f);
  EXPECT_FLOAT_EQ(c.fogp[3], 3.0f);
  EXPECT_FLOAT_EQ(c.misc[1], 7.0f) << "alpha test off";
  state.Method(0x300) = 1;
  state.Method(0x33C) = 0x204;  // GREATER
  state.Method(0x340) = 0x180;
  Fill();
  EXPECT_FLOAT_EQ(c.misc[1], 4.0f);
  EXPECT_FLOAT_EQ(c.misc[0], 128.0f) << "the reference's low byte";
}

}  // namespace
