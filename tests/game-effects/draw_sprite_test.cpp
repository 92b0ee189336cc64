// The sprite drawer: quads, stretched quads, motion angles and shapes. The
// camera is the fixture's: V without rotation, so W's right is +x, its up +y,
// D1 = (1, 1, 0) and D2 = (1, −1, 0).
#include "tests/game-effects/draw_fixture.h"

namespace draw_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

std::vector<float> Position(const DrawCall& d, uint32_t vertex) {
  return {d.F(vertex, 0), d.F(vertex, 1), d.F(vertex, 2), d.F(vertex, 3)};
}

TEST_F(DrawTest, AQuadHasCornersAtPlusAndMinusEachDiagonal) {
  Particle({.pos = {1, 2, 3}, .size = 2});
  Particle({.flags = fl::kTextured, .pos = {1, 2, 3}, .size = 2});
  Walk(2);
  ASSERT_EQ(Draws().size(), 2u);
  for (const DrawCall& d : Draws()) {
    EXPECT_EQ(d.primitive, kQuadList);
    EXPECT_EQ(d.count, 4u);
    EXPECT_THAT(Position(d, 0), ElementsAre(-1, 0, 3, 0));  // P − A
    EXPECT_THAT(Position(d, 1), ElementsAre(-1, 4, 3, 0));  // P − B
    EXPECT_THAT(Position(d, 2), ElementsAre(3, 4, 3, 0));   // P + A
    EXPECT_THAT(Position(d, 3), ElementsAre(3, 0, 3, 0));   // P + B
  }
  EXPECT_EQ(Draws()[0].stride, 16u);
  EXPECT_EQ(Draws()[1].stride, 24u);
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(Draws()[1].F(k, 4), k / 10.0f);
    EXPECT_FLOAT_EQ(Draws()[1].F(k, 5), k / 10.0f + 0.5f);
  }
}

TEST_F(DrawTest, AStretchedParticleAtRestGradesAlphaAtItsTailCorners) {
  Particle({.flags = fl::kStretched,
            .pos = {1, 2, 3},
            .size = 2,
            .draw_parameter = 0.5f,
            .colour_a = {10, 20, 30, 40}});
  // At rest the motion is below the threshold with dx not negative: a
  // quarter turn, as the particle's own angle would give it.
  Particle({.pos = {1, 2, 3}, .size = 2, .angle = 1.5707964f});
  Walk(2);
  ASSERT_EQ(Draws().size(), 2u);
  const DrawCall& d = Draws()[0];
  EXPECT_EQ(d.stride, 20u);
  for (uint32_t v = 0; v < 4; ++v) EXPECT_EQ(Position(d, v), Position(Draws()[1], v)) << v;
  EXPECT_THAT(std::vector<uint32_t>({d.W(0, 4), d.W(1, 4), d.W(2, 4), d.W(3, 4)}),
              ElementsAre(0x140A141Eu, 0x280A141Eu, 0x280A141Eu, 0x140A141Eu));
}

// The motion on screen gives the angle that a particle turned by its own
// angle shows; the fixture's perspective flips y (q = −1).
TEST_F(DrawTest, MotionOnScreenTurnsTheSpriteLikeItsOwnAngle) {
  struct Case {
    float velocity[3];
    float same_as;
  };
  const Case cases[] = {{{1, 0, 0}, -1.5707964f}, {{-1, 0, 0}, 1.5707964f}, {{0, -1, 0}, 0}};
  for (const Case& c : cases) {
    Draws().clear();
    Particle({.flags = fl::kMotionAngle,
              .vel = {c.velocity[0], c.velocity[1], c.velocity[2]},
              .size = 2});
    Particle({.size = 2, .angle = c.same_as});
    Walk(2);
    ASSERT_EQ(Draws().size(), 2u);
    EXPECT_EQ(Draws()[0].bytes, Draws()[1].bytes) << c.velocity[0];
    // Turned or not: P − A is −2 × D1 only without a turn.
    EXPECT_EQ(Position(Draws()[0], 0) == std::vector<float>({-2, -2, 0, 0}), c.same_as == 0);
    guest::Write32(ListHead(0), 0);
  }
}

TEST_F(DrawTest, ShapesDrawTheirPiecesAndMirrorTheirCoordinates) {
  const uint32_t shape = Shape(6, {{0.5f, 0.5f}, {1.0f, 1.0f}, {0.25f, 0.0f}});
  ShapeFor(0, 2, shape);
  Particle({.flags = fl::kTextured | fl::kMirrorV, .pos = {1, 2, 3}, .size = 2, .frame = 2});
  Walk(2);
  ASSERT_EQ(Draws().size(), 1u);
  const DrawCall& d = Draws()[0];
  EXPECT_EQ(d.primitive, 6u);
  EXPECT_EQ(d.count, 7u);  // from the counts table, not the piece's own count
  EXPECT_EQ(d.stride, 24u);
  // A = 2 × right, B = 2 × down.
  EXPECT_THAT(Position(d, 0), ElementsAre(1, 2, 3, 0));
  EXPECT_THAT(Position(d, 1), ElementsAre(3, 0, 3, 0));
  EXPECT_THAT(Position(d, 2), ElementsAre(0, 4, 3, 0));
  EXPECT_THAT(std::vector<float>({d.F(1, 4), d.F(1, 5), d.F(2, 4), d.F(2, 5)}),
              ElementsAre(1.0f, 0.0f, 0.25f, 1.0f));

  // The other mirror bit.
  Draws().clear();
  guest::Write32(ListHead(0), 0);
  const uint32_t p = Particle({.flags = fl::kTextured | fl::kMirrorU, .size = 2, .frame = 2});
  CallCdecl(sub_0002CB80, {p, shape});
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_FLOAT_EQ(Draws()[0].F(2, 4), 0.75f);
  EXPECT_FLOAT_EQ(Draws()[0].F(2, 5), 0.0f);
}

TEST_F(DrawTest, AShapeWithoutPiecesDrawsNothing) {
  const uint32_t shape = Data(4);
  guest::Write32(shape, 0);
  const uint32_t p = Particle({});
  CallCdecl(sub_0002CB80, {p, shape});
  EXPECT_THAT(Draws(), IsEmpty());
  EXPECT_THAT(LogOf("shader"), IsEmpty());
}

TEST_F(DrawTest, APieceTooLongForTheScratchIsSkippedAndTheNextOneDrawn) {
  // Piece 1: code 15, whose count (0x1001 + 0) of 16-byte vertices is past
  // the scratch; piece 2: code 6 with one vertex.
  WriteTable(kShapeCounts + 8 * 15, {0x1001, 0});
  const uint32_t shape = Data(4 + 2 * 12);
  WriteTable(shape, {2});
  guest::Write8(shape + 4, 15);
  guest::Write8(shape + 5, 1);
  WriteFloats(shape + 8, {0.5f, 0.5f});
  guest::Write8(shape + 16, 6);
  guest::Write8(shape + 17, 1);
  WriteFloats(shape + 20, {1.0f, 0.5f});
  // The camera as the walk's set-up leaves it: W without rotation.
  WriteFloats(ds::kCamera, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -10});
  const uint32_t p = Particle({.pos = {1, 2, 3}, .size = 2});
  CallCdecl(sub_0002CB80, {p, shape});
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Draws()[0].primitive, 6u);
  EXPECT_THAT(Position(Draws()[0], 0), ElementsAre(3, 2, 3, 0));
  EXPECT_THAT(harness::LogText(), ::testing::HasSubstr("65552 vertex bytes does not fit"));
}

TEST_F(DrawTest, StretchedShapesGradeAlphaDownTheShape) {
  const uint32_t shape = Shape(3, {{0.5f, 0.0f}, {0.5f, 1.0f}, {0.5f, 0.5f}, {0.5f, -1.0f}});
  struct Case {
    float k;
    std::vector<uint32_t> alphas;
  };
  const Case cases[] = {
      {0.0f, {255, 0, 127, 255}}, {1.0f, {255, 255, 255, 255}}, {-1.0f, {255, 0, 0, 255}}};
  for (const Case& c : cases) {
    Draws().clear();
    const uint32_t p = Particle(
        {.flags = fl::kStretched, .size = 2, .draw_parameter = c.k, .colour_a = {1, 2, 3, 4}});
    CallCdecl(sub_0002CB80, {p, shape});
    ASSERT_EQ(Draws().size(), 1u);
    std::vector<uint32_t> alphas;
    for (uint32_t v = 0; v < 4; ++v) {
      alphas.push_back(Draws()[0].W(v, 4) >> 24);
      EXPECT_EQ(Draws()[0].W(v, 4) & 0xFFFFFF, 0x010203u);
    }
    EXPECT_THAT(alphas, ElementsAreArray(c.alphas)) << c.k;
  }
}

}  // namespace
}  // namespace draw_test
