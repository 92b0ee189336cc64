// The per-particle texture-stage mode, lighting toggle and colour registers.
#include "tests/game-effects/draw_fixture.h"

// The fade routine stands in for itself here, counting its calls: the state
// routines and the vertex colour take the faded colours from it.
int g_fade_calls = 0;
extern "C" void sub_0002BFA0(X86Context& ctx, uint8_t* base) {
  ++g_fade_calls;
  __imp__sub_0002BFA0(ctx, base);
}

namespace draw_test {
namespace {

using ::testing::ElementsAre;

constexpr float K = render_test::kByteToUnitValue;

std::vector<float> Of(const gpu::Vec4& v) {
  return {v[0], v[1], v[2], v[3]};
}

TEST_F(DrawTest, StageModeOfTexturedAndUntexturedParticles) {
  const uint32_t plain = Particle({.flags = fl::kWhite});
  const uint32_t textured = Particle({.flags = fl::kWhite | fl::kTextured});
  Walk(2);
  ASSERT_EQ(Draws().size(), 2u);
  const uint32_t* s0 = Draws()[0].stage0;
  EXPECT_THAT(std::vector<uint32_t>({s0[12], s0[14], s0[16], s0[18]}), ElementsAre(2, 0, 2, 0));
  EXPECT_EQ(guest::Read32(plain + pf::kFlags), 0u);
  const uint32_t* s1 = Draws()[1].stage0;
  EXPECT_THAT(std::vector<uint32_t>({s1[12], s1[14], s1[15], s1[16], s1[18], s1[19]}),
              ElementsAre(4, 0, 2, 4, 0, 2));
  EXPECT_EQ(guest::Read32(textured + pf::kFlags), fl::kWhite | fl::kTextured);
  EXPECT_EQ(guest::Read32(ds::kStageMode), fl::kWhite | fl::kTextured);
}

TEST_F(DrawTest, LightingIsToggledOnlyWhenItsBitsChange) {
  Particle({});
  Particle({.flags = fl::kStretched});
  Particle({.flags = fl::kStretched | fl::kTextured});
  Particle({.flags = fl::kLit});
  Walk(2);
  EXPECT_THAT(LogOf("lighting"), ElementsAre("lighting(1)", "lighting(1)", "lighting(1)"));
}

TEST_F(DrawTest, Register31TakesColourAOrLeavesItForStretchedParticles) {
  Particle({.colour_a = {10, 20, 30, 40}});
  Particle({.flags = fl::kStretched, .colour_a = {50, 60, 70, 80}});
  Walk(2);
  ASSERT_EQ(Draws().size(), 2u);
  EXPECT_THAT(Of(Draws()[0].reg31), ElementsAre(10 * K, 20 * K, 30 * K, 40 * K));
  EXPECT_THAT(Of(Draws()[1].reg31), ElementsAre(10 * K, 20 * K, 30 * K, 40 * K));
}

TEST_F(DrawTest, WhiteParticlesTakeColourBAndOthersClearIt) {
  // Textured, so that white stays white.
  Particle({.flags = fl::kWhite | fl::kTextured, .colour_b = {1, 2, 3, 4}});
  Particle({.colour_a = {9, 9, 9, 9}});
  Walk(2);
  ASSERT_EQ(Draws().size(), 2u);
  EXPECT_THAT(Of(Draws()[0].reg31), ElementsAre(1 * K, 2 * K, 3 * K, 4 * K));
  EXPECT_THAT(Of(Draws()[1].reg31), ElementsAre(0, 0, 0, 0));
}

TEST_F(DrawTest, LitParticlesWithoutASceneLightGetABlackRegister30) {
  Particle({.flags = fl::kLit,
            .colour_a = {128, 128, 128, 255},
            .pair2 = {200, 100},
            .pair3 = {255, 128}});
  Walk(2);
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_THAT(Of(Draws()[0].reg30), ElementsAre(0, 0, 0, 1));
  // Register 31 last from pair 2, its alpha times pair 3's: (200, 200, 200, 50).
  EXPECT_THAT(Of(Draws()[0].reg31), ElementsAre(200 * K, 200 * K, 200 * K, 50 * K));
  EXPECT_THAT(LogOf("combiner"), ElementsAre("combiner(4,FFFFFFFF)", "combiner(0,80000000)"));
}

TEST_F(DrawTest, LitParticlesTakeTheSceneLightsColour) {
  const uint32_t light = Data(32);
  guest::Write32(light + 16, 0xFF00FF80);  // bytes 0x80, 0xFF, 0x00, 0xFF
  g_scene_light = light;
  // L = pair 3 (255, 255, 255, 200), times colour A's RGB (128, 64, 255) >> 8.
  Particle({.flags = fl::kLit, .colour_a = {128, 64, 255, 0}, .pair3 = {255, 200}});
  Walk(2);
  ASSERT_EQ(Draws().size(), 1u);
  const int l0 = 255 * 128 >> 8, l1 = 255 * 64 >> 8;
  EXPECT_THAT(Of(Draws()[0].reg30),
              ElementsAre(static_cast<float>(l0 * 0x80 / 255) * K,
                          static_cast<float>(l1 * 0xFF / 255) * K, 0.0f, 1.0f));
}

// Colours A and B come from the fade routine: once in each register routine
// of a lit particle and once in the vertex colour, with the routine's own
// results (colour A halfway to its target).
TEST_F(DrawTest, TheColourRoutinesFadeThroughTheFadeRoutine) {
  const uint32_t p = Particle({.flags = fl::kLit, .colour_a = {100, 100, 100, 100}});
  guest::Write32(p + pf::kColourATarget, 0);
  guest::Write16(p + pf::kColourALength, 2);
  guest::Write16(p + pf::kColourALeft, 1);
  g_fade_calls = 0;
  CallCdecl(sub_0002C2E0, {p});
  CallCdecl(sub_0002C4C0, {p});
  const uint32_t out = Data(4);
  CallCdecl(sub_0002C290, {p, out});
  EXPECT_EQ(g_fade_calls, 3);
  EXPECT_EQ(guest::Read32(out), 0x32323232u);
}

}  // namespace
}  // namespace draw_test
