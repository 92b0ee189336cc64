// Scissor, blend colour, stage samplers and the sampler-set cache.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/gpu/d3d12/logic/draw_rules.h"
#include "runtime/gpu/d3d12/logic/numbers.h"
#include "runtime/gpu/d3d12/logic/pipeline_key.h"

namespace {

using namespace gpu::d3d12;

uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

TEST(Scissor, TheViewportAndTheGuestScissorAtTheRenderScale) {
  gpu::State state;
  state.viewport = {0, 0, 640, 480, 0, 1};
  IntRect r = DrawScissor(state, 1280, 960, 640);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 1280);
  EXPECT_EQ(r.bottom, 960);
  state.scissor_count = 1;
  state.scissors[0] = {100, 100, 200, 200};
  r = DrawScissor(state, 1280, 960, 640);
  EXPECT_EQ(r.left, 200);
  EXPECT_EQ(r.top, 200);
  EXPECT_EQ(r.right, 400);
  EXPECT_EQ(r.bottom, 400);
  state.scissors[0] = {600, 400, 900, 900};  // reaching past the target
  r = DrawScissor(state, 1280, 960, 640);
  EXPECT_EQ(r.right, 1280);
  EXPECT_EQ(r.bottom, 960);
}

TEST(BlendColor, AlphaIsSpreadWhereTheGuestMeansConstantAlpha) {
  gpu::State state;
  state.Method(kMethodBlendColor) = 0x80000000u;
  for (float c : BlendColor(state)) EXPECT_NEAR(c, 0.502f, 0.0005f);
  state.Method(kMethodBlendColor) = 0x80FF0000u;
  std::array<float, 4> c = BlendColor(state);
  EXPECT_FLOAT_EQ(c[0], 1.0f);
  EXPECT_FLOAT_EQ(c[1], 0.0f);
  EXPECT_FLOAT_EQ(c[2], 0.0f);
  EXPECT_NEAR(c[3], 0.502f, 0.0005f);
  state.Method(kMethodBlendSrc) = 0x8003;  // constant alpha
  c = BlendColor(state);
  EXPECT_NEAR(c[0], 0.502f, 0.0005f);
}

TEST(StageSampler, ShadowComparisonsSwapSides) {
  gpu::State state;
  gpu::TexInfo shadow{};
  shadow.compare = 1;
  for (uint32_t less_equal : {4u, 0x203u}) {
    state.render_states[156] = less_equal;
    const SamplerDesc d = StageSampler(state, 0, shadow, false, 0, 1);
    EXPECT_EQ(d.comparison, kCompareGreaterEqual);
    EXPECT_EQ(d.filter, kFilterComparisonPoint);
  }
  state.render_states[156] = 2;  // LESS
  EXPECT_EQ(StageSampler(state, 0, shadow, false, 0, 1).comparison, kCompareGreater);
  state.render_states[156] = 3;  // EQUAL stays
  EXPECT_EQ(StageSampler(state, 0, shadow, false, 0, 1).comparison, kCompareEqual);
  state.texture_states[0][4] = 2;  // linear minification
  EXPECT_EQ(StageSampler(state, 0, shadow, false, 0, 1).filter, kFilterComparisonLinearMipPoint);
}

TEST(StageSampler, FiltersBiasAndLevels) {
  gpu::State state;
  gpu::TexInfo colour{};
  auto& t = state.texture_states[1];
  t[6] = Bits(NAN);
  EXPECT_EQ(StageSampler(state, 1, colour, false, 0, 1).mip_bias, 0.0f);
  t[6] = Bits(20.0f);
  EXPECT_FLOAT_EQ(StageSampler(state, 1, colour, false, 0, 1).mip_bias, 15.99f);
  t[6] = Bits(-40.0f);
  EXPECT_FLOAT_EQ(StageSampler(state, 1, colour, false, 0, 1).mip_bias, -16.0f);

  t[3] = t[4] = 2;  // linear
  t[5] = 2;         // linear mips
  SamplerDesc d = StageSampler(state, 1, colour, false, 0, 4);
  EXPECT_EQ(d.filter, kFilterLinear);
  EXPECT_EQ(d.max_lod, FLT_MAX);
  EXPECT_EQ(StageSampler(state, 1, colour, false, 8, 4).filter, kFilterAnisotropic)
      << "forced anisotropy";
  EXPECT_EQ(StageSampler(state, 1, colour, false, 8, 4).max_anisotropy, 8u);
  EXPECT_EQ(StageSampler(state, 1, colour, false, 8, 1).filter, kFilterLinear)
      << "a single level is never anisotropic";
  t[5] = 0;
  t[7] = 3;
  d = StageSampler(state, 1, colour, false, 0, 4);
  EXPECT_FLOAT_EQ(d.min_lod, 3.0f);
  EXPECT_FLOAT_EQ(d.max_lod, 3.0f) << "no mips: the level is fixed";
  t[4] = 3;
  t[8] = 32;
  d = StageSampler(state, 1, colour, false, 0, 4);
  EXPECT_EQ(d.filter, kFilterAnisotropic);
  EXPECT_EQ(d.max_anisotropy, 16u);
}

// A quad whose register 0 carries two floats per vertex.
struct Quad {
  std::vector<float> uv;
  gpu::Assembled a;
  explicit Quad(std::vector<float> coords, uint32_t vertices = 4) : uv(std::move(coords)) {
    a.input_mask = 1;
    a.vertices = vertices;
    a.elements[0] = {kFormatRg32Float, 0, 0};
    a.streams[0] = {reinterpret_cast<const uint8_t*>(uv.data()),
                    static_cast<uint32_t>(uv.size() * 4), 8};
    a.stream_count = 1;
  }
};

TEST(ClampDecision, ScreenQuadsInsideTheTextureClampAndNothingElse) {
  Quad inside({0, 0, 1, 0, 1, 1, 0, 1});
  EXPECT_TRUE(ClampDecision(inside.a));
  Quad outside({0, 0, 1.01f, 0, 1, 1, 0, 1});
  EXPECT_FALSE(ClampDecision(outside.a));
  Quad converted({0, 0, 1, 0, 1, 1, 0, 1});
  converted.a.converted.assign(16, 0.0f);
  EXPECT_FALSE(ClampDecision(converted.a));
  Quad many(std::vector<float>(4097 * 2, 0.5f), 4097);
  EXPECT_FALSE(ClampDecision(many.a));
  Quad short_stream({0, 0, 1, 0}, 4);  // fewer bytes than the vertices need
  EXPECT_FALSE(ClampDecision(short_stream.a));

  gpu::State state;
  state.texture_states[0][0] = 1;  // wrap
  state.texture_states[0][1] = 1;
  gpu::TexInfo colour{};
  EXPECT_EQ(StageSampler(state, 0, colour, true, 0, 1).address_u, kAddressClamp);
  EXPECT_EQ(StageSampler(state, 0, colour, false, 0, 1).address_v, kAddressWrap);
}

TEST(SamplerRing, AFullRingWaitsForTheGpuBeforeStartingAgain) {
  SamplerRing ring;
  int submits = 0;
  auto submit = [&] { ++submits; };
  for (uint64_t key = 1; key <= 512; ++key) {
    const SamplerRing::Grant g = ring.Find(key, submit);
    EXPECT_TRUE(g.create);
    EXPECT_EQ(g.index, (key - 1) * 4);
  }
  EXPECT_FALSE(ring.Find(7, submit).create) << "a known set is found again";
  EXPECT_EQ(submits, 0);
  const SamplerRing::Grant wrapped = ring.Find(513, submit);
  EXPECT_EQ(submits, 1);
  EXPECT_EQ(wrapped.index, 0u);
  EXPECT_TRUE(wrapped.create);
  EXPECT_TRUE(ring.Find(7, submit).create) << "every older set is rebuilt on its next use";
}

}  // namespace
