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

// Checks the rules that turn guest state into host values for a draw: the scissor, the blend
// constant, the sampler description, the stages that may clamp, and the reuse of sampler slots.
// Tests write raw register words into a fresh guest state and read the result back, so float
// registers are filled by bit pattern. ClampStages judges the vertex data and answers with one bit
// per stage, while StageSampler takes a clamp decision as a flag. SamplerRing alone keeps state
// from call to call, so its test depends on order.
uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

TEST(Scissor, TheViewportAndTheGuestScissorAtTheRenderScale) {
  gpu::State state;
  state.viewport = {0, 0, 640, 480, 0, 1};
  // With no guest scissor set, the viewport alone bounds the draw. The scale is 1280 / 640 = 2.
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
  // 600..900 doubles to 1200..1800 across and 400..900 to 800..1800 down, so both far edges must
  // be cut to the target.
  state.scissors[0] = {600, 400, 900, 900};  // reaching past the target
  r = DrawScissor(state, 1280, 960, 640);
  EXPECT_EQ(r.right, 1280);
  EXPECT_EQ(r.bottom, 960);
}

TEST(BlendColor, AlphaIsSpreadWhereTheGuestMeansConstantAlpha) {
  gpu::State state;
  // The colour bits are all zero and alpha is 0x80, so 128 / 255 = 0.502 is expected in all four
  // channels.
  state.Method(kMethodBlendColor) = 0x80000000u;
  for (float c : BlendColor(state)) EXPECT_NEAR(c, 0.502f, 0.0005f);
  // Red is set here, so the colour is taken as written, in the order red, green, blue, alpha.
  state.Method(kMethodBlendColor) = 0x80FF0000u;
  std::array<float, 4> c = BlendColor(state);
  EXPECT_FLOAT_EQ(c[0], 1.0f);
  EXPECT_FLOAT_EQ(c[1], 0.0f);
  EXPECT_FLOAT_EQ(c[2], 0.0f);
  EXPECT_NEAR(c[3], 0.502f, 0.0005f);
  // A constant-alpha factor forces the spread even though the colour bits are set: red drops from
  // 1.0 to 0.502.
  state.Method(kMethodBlendSrc) = 0x8003;  // constant alpha
  c = BlendColor(state);
  EXPECT_NEAR(c[0], 0.502f, 0.0005f);
}

TEST(StageSampler, ShadowComparisonsSwapSides) {
  gpu::State state;
  gpu::TexInfo shadow{};
  shadow.compare = 1;
  // The guest may give LESS_EQUAL in either numbering. With the two operands swapped, a <= b has
  // to be asked as b >= a to keep its meaning.
  for (uint32_t less_equal : {4u, 0x203u}) {
    state.render_states[156] = less_equal;
    const SamplerDesc d = StageSampler(state, 0, shadow, false, 0, 1);
    EXPECT_EQ(d.comparison, kCompareGreaterEqual);
    EXPECT_EQ(d.filter, kFilterComparisonPoint);
  }
  state.render_states[156] = 2;  // LESS
  EXPECT_EQ(StageSampler(state, 0, shadow, false, 0, 1).comparison, kCompareGreater);
  // Equality reads the same from both sides, so the swap leaves it alone.
  state.render_states[156] = 3;  // EQUAL stays
  EXPECT_EQ(StageSampler(state, 0, shadow, false, 0, 1).comparison, kCompareEqual);
  state.texture_states[0][4] = 2;  // linear minification
  EXPECT_EQ(StageSampler(state, 0, shadow, false, 0, 1).filter, kFilterComparisonLinearMipPoint);
}

TEST(StageSampler, FiltersBiasAndLevels) {
  gpu::State state;
  gpu::TexInfo colour{};
  auto& t = state.texture_states[1];
  // A NaN bias counts as no bias. Other values are held within -16 to 15.99, as the next two
  // settings show.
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
  // With mip filtering off, both ends of the level range are pinned to the level in t[7]; with it
  // on, the upper end was left open.
  t[5] = 0;
  t[7] = 3;
  d = StageSampler(state, 1, colour, false, 0, 4);
  EXPECT_FLOAT_EQ(d.min_lod, 3.0f);
  EXPECT_FLOAT_EQ(d.max_lod, 3.0f) << "no mips: the level is fixed";
  // Here the guest itself asks for anisotropy, with no forced value passed in. Its 32 is cut to
  // 16.
  t[4] = 3;
  t[8] = 32;
  d = StageSampler(state, 1, colour, false, 0, 4);
  EXPECT_EQ(d.filter, kFilterAnisotropic);
  EXPECT_EQ(d.max_anisotropy, 16u);
}

// A quad whose first coordinate set (vertex register 9) carries two floats
// per vertex.
struct Quad {
  // The stream in `a` holds a raw pointer into this vector, so the vector must not be resized
  // after construction, and a copied Quad would still point at the original's data.
  std::vector<float> uv;
  gpu::Assembled a;
  explicit Quad(std::vector<float> coords, uint32_t vertices = 4) : uv(std::move(coords)) {
    a.input_mask = 1u << 9;
    a.vertices = vertices;
    a.pretransformed = 1;
    a.elements[9] = {kFormatRg32Float, 0, 0};
    // Reads uv rather than coords, which has already been moved from. The stride of 8 is two
    // floats, so four vertices need 32 bytes.
    a.streams[0] = {reinterpret_cast<const uint8_t*>(uv.data()),
                    static_cast<uint32_t>(uv.size() * 4), 8};
    a.stream_count = 1;
  }
};

// The corners lie exactly on 0 and 1, so both ends of the range must count as inside.
const std::vector<float> kInside = {0, 0, 1, 0, 1, 1, 0, 1};

// Bit n of the result stands for stage n: 0xF allows all four, 0xE leaves out stage 0 and 0xD
// leaves out stage 1.
TEST(ClampStages, OnlyStoredCoordinatesSampledAsTheyAreClamp) {
  gpu::FixedKey none{};
  gpu::FixedKey transformed{};  // stage 0: two coordinates through its texture matrix
  transformed.coords[0] = 2 << 8;
  gpu::FixedKey generated{};  // stage 0: camera-space position
  generated.coords[0] = 2 << 4;
  gpu::FixedKey second_set{};  // stage 0 reads coordinate set 1, which the quad lacks
  second_set.coords[0] = 1;
  gpu::PixelKey stages{};
  gpu::PixelKey combiners{};  // stage 0 a plain lookup, stage 1 a bump-mapped one
  combiners.mode = 1;
  // Each stage has five bits. Stages 0, 2 and 3 hold 1, the plain lookup, and stage 1 holds 4,
  // which costs it its bit.
  combiners.tex_modes = 1 | 4 << 5 | 1 << 10 | 1 << 15;

  const struct {
    const char* name;
    bool pretransformed;
    bool program;
    gpu::FixedKey fixed;
    gpu::PixelKey pixel;
    uint32_t stages;
  } cases[] = {
      {"a screen quad", true, false, none, stages, 0xF},
      {"the same through fixed-function transform", false, false, none, stages, 0xF},
      {"a vertex program computes the coordinates", true, true, none, stages, 0},
      {"a texture transform", false, false, transformed, stages, 0xE},
      {"pretransformed vertices skip the texture transform", true, false, transformed, stages, 0xF},
      {"generated coordinates", false, false, generated, stages, 0xE},
      {"a set the quad does not feed", true, false, second_set, stages, 0xE},
      {"combiner programs other than the plain lookup", true, false, none, combiners, 0xD},
  };
  for (const auto& c : cases) {
    Quad quad(kInside);
    // Replaces the value set by the constructor, since the texture transform matters only when
    // vertices are not pretransformed.
    quad.a.pretransformed = c.pretransformed;
    EXPECT_EQ(ClampStages(quad.a, c.program, c.fixed, c.pixel), c.stages) << c.name;
  }
}

TEST(ClampStages, CoordinatesOutsideTheTextureOrUncheckedKeepWrap) {
  const gpu::FixedKey fixed{};
  const gpu::PixelKey pixel{};
  Quad outside({0, 0, 1.01f, 0, 1, 1, 0, 1});
  EXPECT_EQ(ClampStages(outside.a, false, fixed, pixel), 0u);
  Quad converted(kInside);
  converted.a.converted.assign(16, 0.0f);
  EXPECT_EQ(ClampStages(converted.a, false, fixed, pixel), 0u);
  // All coordinates are 0.5 and in range, so it is the number of vertices that turns this quad
  // down.
  Quad many(std::vector<float>(4097 * 2, 0.5f), 4097);
  EXPECT_EQ(ClampStages(many.a, false, fixed, pixel), 0u);
  // Four vertices at 8 bytes need 32, and the stream has 16.
  Quad short_stream({0, 0, 1, 0}, 4);  // fewer bytes than the vertices need
  EXPECT_EQ(ClampStages(short_stream.a, false, fixed, pixel), 0u);
  // Sixteen floats are enough data and all are in range, so the format alone decides.
  Quad four_floats(std::vector<float>(16, 0.5f));
  four_floats.a.elements[9].format = kFormatRgba32Float;
  EXPECT_EQ(ClampStages(four_floats.a, false, fixed, pixel), 0u);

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
  // Each set takes four consecutive samplers, so 512 sets fill 2048 slots, the most a
  // shader-visible D3D12 sampler heap can hold.
  for (uint64_t key = 1; key <= 512; ++key) {
    const SamplerRing::Grant g = ring.Find(key, submit);
    EXPECT_TRUE(g.create);
    EXPECT_EQ(g.index, (key - 1) * 4);
  }
  EXPECT_FALSE(ring.Find(7, submit).create) << "a known set is found again";
  EXPECT_EQ(submits, 0);
  // Slot 0 may still be in use by recorded commands, so submit has to run before it is handed out
  // again.
  const SamplerRing::Grant wrapped = ring.Find(513, submit);
  EXPECT_EQ(submits, 1);
  EXPECT_EQ(wrapped.index, 0u);
  EXPECT_TRUE(wrapped.create);
  // Set 7 sat at index 24, which the wrap has not yet overwritten, but the ring forgets all its
  // keys at once.
  EXPECT_TRUE(ring.Find(7, submit).create) << "every older set is rebuilt on its next use";
}

}  // namespace
