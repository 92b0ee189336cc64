// The point and line drawers: vertex formats, size bytes, colours and tails.
#include <cmath>

#include "tests/game-effects/draw_fixture.h"

namespace draw_test {
namespace {

using ::testing::ElementsAre;
using ::testing::FloatEq;

// Each test builds particles in guest memory, draws them through Walk(2) or by calling the line
// drawer directly, and reads back what was captured. Draws() holds the vertex data, where F reads
// a word of a vertex as a float and W as raw bits, and LogOf() gives the state calls of one name
// in order. Both pile up until cleared, so loops over cases empty them before each draw.
constexpr uint32_t kPoint = fl::kPointOrLine, kLine = fl::kPointOrLine | fl::kStretched;

TEST_F(DrawTest, PointsInBothFormats) {
  Particle({.flags = kPoint, .pos = {1, 2, 3}, .size = 3.7f});
  Particle({.flags = kPoint | fl::kTextured, .pos = {4, 5, 6}, .size = 3.7f});
  Walk(2);
  ASSERT_EQ(Draws().size(), 2u);
  const DrawCall& plain = Draws()[0];
  EXPECT_EQ(plain.primitive, kPointList);
  EXPECT_EQ(plain.count, 1u);
  EXPECT_EQ(plain.stride, 16u);
  EXPECT_THAT(std::vector<float>({plain.F(0, 0), plain.F(0, 1), plain.F(0, 2), plain.F(0, 3)}),
              ElementsAre(1, 2, 3, 0));
  const DrawCall& textured = Draws()[1];
  // Six floats: four for the position, then the texture coordinates in words 4 and 5.
  EXPECT_EQ(textured.stride, 24u);
  EXPECT_THAT(
      std::vector<float>({textured.F(0, 0), textured.F(0, 3), textured.F(0, 4), textured.F(0, 5)}),
      ElementsAre(4, 0, 0, 0));
  EXPECT_THAT(LogOf("shader"), ElementsAre("shader(14)", "shader(17)"));
  // trunc(3.7 × 2) = 7, sent once for both points.
  EXPECT_THAT(LogOf("pointsize"), ElementsAre("pointsize(7)"));
}

TEST_F(DrawTest, SizesAboveTheLimitTakeTheFixedByte) {
  for (float size : {kLimit, kLimit * 1.01f, 1e30f}) {
    const uint32_t p = Particle({.flags = kLine, .size = size});
    Log().clear();
    // Put a value no size byte can equal in the width cache. The last two sizes both give 255, and
    // an unchanged width need not be sent again.
    guest::Write32(ds::kLineWidth, 0xFFFFFFFF);
    CallCdecl(sub_0002C8D0, {p});
    // The limit itself is still scaled; only sizes above it take 255. The cast must not see 1e30,
    // since converting an out-of-range float is undefined.
    const uint8_t expected = size > kLimit ? 255 : static_cast<uint8_t>(size * kScale);
    EXPECT_THAT(LogOf("linewidth"), ElementsAre("linewidth(" + Hex(expected) + ")")) << size;
  }
}

TEST_F(DrawTest, LinesRunFromTheTailWithTheTailAlphaScaled) {
  struct Case {
    float parameter;
    uint8_t tail_alpha;
  };
  for (const Case& c : {Case{0.0f, 0}, Case{1.0f, 40}, Case{0.5f, 20}, Case{0.49f, 19}}) {
    Draws().clear();
    const uint32_t p = Particle({.flags = kLine,
                                 .pos = {1, 2, 3},
                                 .vel = {0.5f, 0, -1},
                                 .draw_parameter = c.parameter,
                                 .colour_a = {10, 20, 30, 40}});
    CallCdecl(sub_0002C8D0, {p});
    ASSERT_EQ(Draws().size(), 1u);
    const DrawCall& d = Draws()[0];
    EXPECT_EQ(d.primitive, kLineList);
    EXPECT_EQ(d.count, 2u);
    EXPECT_EQ(d.stride, 20u);
    // The tail is position minus velocity: (1 − 0.5, 2 − 0, 3 + 1) = (0.5, 2, 4).
    EXPECT_THAT(std::vector<float>({d.F(0, 0), d.F(0, 1), d.F(0, 2), d.F(0, 3)}),
                ElementsAre(0.5f, 2, 4, 0));
    // The tail alpha is truncated, not rounded: 40 × 0.49 = 19.6 gives 19. Red, green and blue
    // (10, 20, 30) are left unscaled.
    EXPECT_EQ(d.W(0, 4), (uint32_t{c.tail_alpha} << 24) | 0x0A141E);
    EXPECT_EQ(d.W(1, 4), 0x280A141Eu);
    EXPECT_THAT(std::vector<float>({d.F(1, 0), d.F(1, 1), d.F(1, 2)}), ElementsAre(1, 2, 3));
  }
}

TEST_F(DrawTest, TexturedWhiteLinesTakeTheParticlesUvSet) {
  // Set 2 (flag bits 18 and 19 = 2).
  const uint32_t p =
      Particle({.flags = kLine | fl::kTextured | fl::kWhite | 0x80000, .draw_parameter = 1.0f});
  CallCdecl(sub_0002C8D0, {p});
  ASSERT_EQ(Draws().size(), 1u);
  const DrawCall& d = Draws()[0];
  EXPECT_EQ(d.stride, 28u);
  // With a draw parameter of 1 the tail keeps its full alpha, so both ends are the same white.
  EXPECT_EQ(d.W(0, 4), 0xFFFFFFFFu);
  EXPECT_EQ(d.W(1, 4), 0xFFFFFFFFu);
  EXPECT_THAT(std::vector<float>({d.F(0, 5), d.F(0, 6), d.F(1, 5), d.F(1, 6)}),
              ElementsAre(FloatEq(2.0f), FloatEq(2.5f), FloatEq(2.1f), FloatEq(2.6f)));
  EXPECT_THAT(LogOf("shader"), ElementsAre("shader(1D)"));
}

TEST_F(DrawTest, AnOrbitingLinesTailIsItsOrbitPosition) {
  namespace em = game::effects::emitter;
  const uint32_t e = Data(em::kSize);
  guest::Fill(e, 0, em::kSize);
  WriteFloats(e + em::kPosition, {1, 2, 3});
  WriteFloats(e + orbit::kBaseRadius, {5.0f});
  // No radius scale: only the height term (3) is left, straight up y.
  const uint32_t p =
      Particle({.flags = kLine | fl::kOrbit, .pos = {7, 7, 7}, .vel = {0.3f, 0, 3}, .emitter = e});
  WriteFloats(p + pf::kGravity, {1.5707964f, 0});
  CallCdecl(sub_0002C8D0, {p});
  // Without an emitter the tail is the particle itself.
  const uint32_t lone = Particle({.flags = kLine | fl::kOrbit, .pos = {7, 8, 9}, .vel = {1, 1, 1}});
  CallCdecl(sub_0002C8D0, {lone});
  ASSERT_EQ(Draws().size(), 2u);
  // The emitter's position plus the height: (1, 2 + 3, 3). The particle's own (7, 7, 7) plays no
  // part.
  EXPECT_NEAR(Draws()[0].F(0, 0), 1, 1e-6);
  EXPECT_NEAR(Draws()[0].F(0, 1), 5, 1e-6);
  EXPECT_NEAR(Draws()[0].F(0, 2), 3, 1e-6);
  // Subtracting the velocity, as for a plain line, would have given (6, 7, 8).
  EXPECT_THAT(std::vector<float>({Draws()[1].F(0, 0), Draws()[1].F(0, 1), Draws()[1].F(0, 2)}),
              ElementsAre(7, 8, 9));
}

}  // namespace
}  // namespace draw_test
