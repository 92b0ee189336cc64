// The pipeline-state key and the translation tables.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/gpu/d3d12/logic/numbers.h"
#include "runtime/gpu/d3d12/logic/pipeline_key.h"

namespace {

using namespace gpu::d3d12;

// Checks how guest registers, the assembled draw and the bound targets become a pipeline key, and
// how guest enum values map to host ones. Each fixture test edits the shared members and calls
// Key(), which builds a new key from their current values, so earlier edits in a test still count
// later on. Fields of a feature that is off stay at fixed values, which lets draws differing only
// in unused registers share a hash. The Translation tests call the mapping functions directly,
// with both numberings a guest may use.
struct KeyTest : ::testing::Test {
  gpu::State state;
  gpu::Assembled assembled;
  BoundTargets targets;
  void SetUp() override {
    assembled.topology = gpu::kTopologyTriangles;
    targets.color = targets.depth = true;
    targets.color_format = kFormatBgra8;
    // Host over guest width is 1280 / 640 = 2, the factor expected in the slope bias test.
    targets.depth_scaled_width = 1280;
    targets.depth_width = 640;
  }
  // The last two arguments never change, so keys within a test differ only through the members.
  PsoKey Key() { return MakePsoKey(state, assembled, targets, 1, 2); }
};

TEST_F(KeyTest, DepthWritesWithoutTheTestLeaveBothOff) {
  state.Method(kMethodDepthEnable) = 0;
  state.Method(kMethodDepthWrite) = 1;
  // With the test on, this function would give 4. It has to stay 0 so that the unused value does
  // not split the key.
  state.Method(kMethodDepthFunc) = 0x203;
  const PsoKey k = Key();
  EXPECT_EQ(k.depth_enable, 0u);
  EXPECT_EQ(k.depth_write, 0u);
  EXPECT_EQ(k.depth_func, 0u);
  // The render state alone enables the test; a zero function means LESS_EQUAL.
  state.render_states[kRsDepthEnable] = 1;
  state.Method(kMethodDepthFunc) = 0;
  // The write register is still 1 from above. It takes effect now that the test is on.
  const PsoKey on = Key();
  EXPECT_EQ(on.depth_enable, 1u);
  EXPECT_EQ(on.depth_write, 1u);
  EXPECT_EQ(on.depth_func, 4u);
  targets.depth = false;
  EXPECT_EQ(Key().depth_enable, 0u) << "no depth target, no depth state";
}

TEST_F(KeyTest, CullingAppliesToTrianglesOnly) {
  state.render_states[kRsCullMode] = 0x901;
  PsoKey k = Key();
  EXPECT_EQ(k.cull, 1u);
  EXPECT_EQ(k.front_ccw, 0u) << "clockwise front faces";
  state.render_states[kRsCullMode] = 0x900;
  EXPECT_EQ(Key().front_ccw, 1u);
  // The cull state still asks for culling, but lines have no facing, so the key must drop it.
  assembled.topology = gpu::kTopologyLines;
  state.render_states[kRsCullMode] = 0x901;
  EXPECT_EQ(Key().cull, 0u);
}

TEST_F(KeyTest, StatesThatDoNotMatterDoNotSplitPipelines) {
  const uint64_t plain = HashPsoKey(Key());
  state.Method(kMethodBlendSrc) = 0x302;     // blending is off
  state.Method(kMethodStencilFunc) = 0x207;  // stencil is off
  EXPECT_EQ(HashPsoKey(Key()), plain);
  // The source factor written earlier was being ignored. Enabling blending brings it into the key
  // and changes the hash.
  state.Method(kMethodBlendEnable) = 1;
  const PsoKey blended = Key();
  EXPECT_EQ(blended.src, 0x302u);
  EXPECT_NE(HashPsoKey(blended), plain);
}

TEST_F(KeyTest, DepthBiasScalesWithTheTarget) {
  const float bias = 2.0f, slope = 1.5f;  // in units of the bound depth format
  // The registers hold the bits of a float, so the values are copied in rather than converted.
  uint32_t b, s;
  std::memcpy(&b, &bias, 4);
  std::memcpy(&s, &slope, 4);
  state.Method(kMethodBias) = b;
  state.Method(kMethodSlopeBias) = s;
  EXPECT_EQ(Key().depth_bias, 0) << "bias disabled";
  state.Method(kMethodBiasEnable) = 1;
  const PsoKey k = Key();
  // The constant bias is not multiplied by the target scale. Only the slope is: 1.5 x 2 = 3.
  EXPECT_EQ(k.depth_bias, 2);
  EXPECT_FLOAT_EQ(k.slope_bias, 3.0f) << "scaled by host over guest width";
  // The constant bias follows the depth format instead: 2 x 256 = 512.
  state.z_scale = gpu::kDepthScale16;  // 16-bit depth steps are 256 host steps
  EXPECT_EQ(Key().depth_bias, 512);
}

TEST(Translation, ColorWriteMask) {
  // The guest word keeps one byte per channel, with blue lowest, then green, red and alpha. The
  // host mask has red as 1, green 2, blue 4 and alpha 8, so red and blue give 5. A value such as
  // 0x0F passes through as a finished mask.
  EXPECT_EQ(ColorWriteMask(0x00010001u), 5u);  // red and blue
  EXPECT_EQ(ColorWriteMask(0x0Fu), 0x0Fu);
  EXPECT_EQ(ColorWriteMask(0x01010101u), 0x0Fu);
  EXPECT_EQ(ColorWriteMask(0x01000000u), 8u);
}

TEST(Translation, BothNumberingsGiveTheSameAnswer) {
  // The later tables reuse this struct with the expected result in `color`, and leave `alpha` at
  // an unused 0.
  struct Case {
    uint32_t d3d, chip;
    uint32_t color, alpha;
  };
  const Case blends[] = {
      {3, 0x300, kBlendSrcColor, kBlendSrcAlpha},
      {4, 0x301, kBlendInvSrcColor, kBlendInvSrcAlpha},
      {5, 0x302, kBlendSrcAlpha, kBlendSrcAlpha},
      {6, 0x303, kBlendInvSrcAlpha, kBlendInvSrcAlpha},
      {7, 0x304, kBlendDestAlpha, kBlendDestAlpha},
      {8, 0x305, kBlendInvDestAlpha, kBlendInvDestAlpha},
      {9, 0x306, kBlendDestColor, kBlendDestAlpha},
      {10, 0x307, kBlendInvDestColor, kBlendInvDestAlpha},
      {11, 0x308, kBlendSrcAlphaSat, kBlendOne},
      {14, 0x8001, kBlendFactor, kBlendFactor},
      {15, 0x8002, kBlendInvFactor, kBlendInvFactor},
  };
  // D3D12 does not accept colour factors in the alpha slots, so the alpha form of each one names
  // the matching alpha factor. Saturated source alpha becomes one there.
  for (const Case& c : blends) {
    EXPECT_EQ(BlendFactor(c.d3d, false), c.color) << c.d3d;
    EXPECT_EQ(BlendFactor(c.chip, false), c.color) << c.chip;
    EXPECT_EQ(BlendFactor(c.d3d, true), c.alpha) << c.d3d;
    EXPECT_EQ(BlendFactor(c.chip, true), c.alpha) << c.chip;
  }
  EXPECT_EQ(BlendFactor(0, false), kBlendZero);
  EXPECT_EQ(BlendFactor(1, false), kBlendOne);
  EXPECT_EQ(BlendFactor(2, true), kBlendOne);
  // Constant alpha shares the host factor of constant colour. That works because BlendColor
  // spreads alpha over all channels when the guest uses this factor.
  EXPECT_EQ(BlendFactor(0x8003, false), kBlendFactor);
  EXPECT_EQ(BlendFactor(0x8004, false), kBlendInvFactor);

  const Case pairs[] = {{2, 0x800A, kBlendOpSubtract, 0},
                        {3, 0x800B, kBlendOpRevSubtract, 0},
                        {4, 0x8007, kBlendOpMin, 0},
                        {5, 0x8008, kBlendOpMax, 0},
                        {1, 0x8006, kBlendOpAdd, 0}};
  for (const Case& c : pairs) {
    EXPECT_EQ(BlendEquation(c.d3d), c.color);
    EXPECT_EQ(BlendEquation(c.chip), c.color);
  }

  // The second numbering starts at 0x200, so f = 1 maps from 0x200 and f = 7 from 0x206.
  for (uint32_t f = 1; f <= 7; ++f) {
    EXPECT_EQ(CompareFunction(f), f);
    EXPECT_EQ(CompareFunction(0x1FF + f), f);
  }
  EXPECT_EQ(CompareFunction(0x207), kCompareAlways);
  EXPECT_EQ(CompareFunction(8), kCompareAlways);
  // Zero means "always" here, whereas the depth function in the key reads zero as LESS_EQUAL.
  EXPECT_EQ(CompareFunction(0), kCompareAlways);

  const Case stencil[] = {{3, 0x1E01, kStencilReplace, 0}, {4, 0x1E02, kStencilIncrSat, 0},
                          {5, 0x1E03, kStencilDecrSat, 0}, {6, 0x150A, kStencilInvert, 0},
                          {7, 0x8507, kStencilIncr, 0},    {8, 0x8508, kStencilDecr, 0},
                          {2, 0, kStencilZero, 0},         {1, 0x1E00, kStencilKeep, 0}};
  for (const Case& c : stencil) {
    EXPECT_EQ(StencilOperation(c.d3d), c.color) << c.d3d;
    EXPECT_EQ(StencilOperation(c.chip), c.color) << c.chip;
  }

  // Two guest modes, 3 and 5, end in the same host clamp.
  const Case address[] = {{2, 0x8370, kAddressMirror, 0},
                          {3, 0x2900, kAddressClamp, 0},
                          {5, 0x812F, kAddressClamp, 0},
                          {4, 0x812D, kAddressBorder, 0},
                          {1, 0x2901, kAddressWrap, 0}};
  for (const Case& c : address) {
    EXPECT_EQ(AddressModeOf(c.d3d), c.color) << c.d3d;
    EXPECT_EQ(AddressModeOf(c.chip), c.color) << c.chip;
  }
}

}  // namespace
