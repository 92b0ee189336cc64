// The attached drawers: view-space vertices with w = 3.0 and the
// attachment's matrices, built at most once per draw frame.
#include "tests/game-effects/draw_fixture.h"

namespace draw_test {
namespace {

using ::testing::ElementsAre;
namespace at = game::effects::attachment;

std::vector<float> Position(const DrawCall& d, uint32_t vertex) {
  return {d.F(vertex, 0), d.F(vertex, 1), d.F(vertex, 2), d.F(vertex, 3)};
}

class AttachedTest : public DrawTest {
 protected:
  // V as the walk's set-up leaves it, for drawers called directly.
  static void View(const std::vector<float>& v) {
    WriteFloats(ds::kView,
                {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]});
  }
  void Point(uint32_t p) { CallCdecl(sub_0002EE10, {p}); }
  std::vector<float> LastPoint() { return Position(Draws().back(), 0); }
};

const std::vector<float> kShifted = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 10};

TEST_F(AttachedTest, PointsAreDrawnInViewSpaceWithSlotThree) {
  const uint32_t a = Attachment({1, 2, 3}, 0);
  Particle({.flags = fl::kPointOrLine | fl::kTextured, .pos = {1, 0, 0}, .attachment = a});
  Walk(2);
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Draws()[0].stride, 24u);
  EXPECT_THAT(Position(Draws()[0], 0), ElementsAre(2, 2, 13, 3));
  EXPECT_FLOAT_EQ(Draws()[0].F(0, 4), 0);
  EXPECT_FLOAT_EQ(Draws()[0].F(0, 5), 0);
  EXPECT_EQ(guest::Read32(ds::kMatrixSlot), kViewSlot);
  EXPECT_EQ(guest::Read8(a + at::kCleared49), guest::Read8(kParticleFrameByte));
}

TEST_F(AttachedTest, MatricesAreBuiltOncePerDrawFrame) {
  View(kShifted);
  const uint32_t a = Attachment({1, 2, 3}, 0);
  const uint32_t p1 = Particle({.flags = fl::kPointOrLine, .attachment = a});
  const uint32_t p2 = Particle({.flags = fl::kPointOrLine, .pos = {1, 1, 1}, .attachment = a});
  Point(p1);
  // Neither a moved origin nor a moved camera counts until the next frame.
  WriteFloats(a + at::kOrigin, {5, 5, 5});
  View({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 20});
  Point(p2);
  EXPECT_THAT(LastPoint(), ElementsAre(2, 3, 14, 3));
  guest::Write8(kParticleFrameByte, 2);
  Point(p2);
  EXPECT_THAT(LastPoint(), ElementsAre(6, 6, 26, 3));
}

TEST_F(AttachedTest, FrozenWorldMatricesStillFollowTheCamera) {
  View(kShifted);
  // State 2: the world matrix stands as written (a move by (5, 0, 0)).
  const uint32_t frozen = Attachment({1, 2, 3}, 2);
  WriteFloats(frozen + at::kMatrix, {1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0});
  const uint32_t p = Particle({.flags = fl::kPointOrLine, .attachment = frozen});
  Point(p);
  EXPECT_THAT(LastPoint(), ElementsAre(5, 0, 10, 3));
  View({1, 0, 0, 0, 0, 1, 0, 7, 0, 0, 1, 10});
  guest::Write8(kParticleFrameByte, 2);
  Point(p);
  EXPECT_THAT(LastPoint(), ElementsAre(5, 7, 10, 3));

  // State 1: built once more from its origin, then frozen.
  const uint32_t once = Attachment({1, 2, 3}, 1);
  const uint32_t q = Particle({.flags = fl::kPointOrLine, .attachment = once});
  Point(q);
  EXPECT_THAT(LastPoint(), ElementsAre(1, 9, 13, 3));
  EXPECT_EQ(guest::Read8(once + at::kMode), 2);
  WriteFloats(once + at::kOrigin, {0, 0, 0});
  guest::Write8(kParticleFrameByte, 3);
  Point(q);
  EXPECT_THAT(LastPoint(), ElementsAre(1, 9, 13, 3));
}

TEST_F(AttachedTest, CameraFacingAttachmentsKeepOnlyTheirOrigin) {
  // V turns a quarter about z; the attachment is turned and doubled.
  View({0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 10});
  const uint32_t a = Attachment({1, 2, 3}, 0, 1);
  WriteFloats(a + at::kAngles, {0.5f, 0.2f, 0});
  WriteFloats(a + at::kScale, {2, 2, 2});
  const uint32_t p = Particle({.flags = fl::kPointOrLine, .pos = {1, 0, 0}, .attachment = a});
  Point(p);
  // V · origin = (−2 + 1, 1 + 2, 3 + 10); the offset (1, 0, 0) is added as it is.
  const std::vector<float> got = LastPoint();
  EXPECT_NEAR(got[0], 0, 1e-5);
  EXPECT_NEAR(got[1], 3, 1e-5);
  EXPECT_NEAR(got[2], 13, 1e-5);
  // Sprites are still sized by the attachment's own scale.
  EXPECT_NEAR(F32(a + 148), 2, 1e-5);
  EXPECT_NEAR(F32(a + 152), 2, 1e-5);
}

TEST_F(AttachedTest, SpritesUseTheAttachmentsColumnLengths) {
  View(kShifted);
  const uint32_t a = Attachment({0, 0, 0}, 0);
  WriteFloats(a + at::kScale, {2, 3, 1});
  const uint32_t p = Particle({.pos = {1, 1, 0}, .size = 0.5f, .attachment = a});
  CallCdecl(sub_0002DB90, {p, 0});
  ASSERT_EQ(Draws().size(), 1u);
  // H' = (2, 3, 10); A = (1, 1.5, 0), B = (1, −1.5, 0).
  const DrawCall& d = Draws()[0];
  EXPECT_THAT(Position(d, 0), ElementsAre(1, 1.5f, 10, 3));
  EXPECT_THAT(Position(d, 1), ElementsAre(1, 4.5f, 10, 3));
  EXPECT_THAT(Position(d, 2), ElementsAre(3, 4.5f, 10, 3));
  EXPECT_THAT(Position(d, 3), ElementsAre(3, 1.5f, 10, 3));
  EXPECT_EQ(guest::Read32(ds::kMatrixSlot), kViewSlot);
}

}  // namespace
}  // namespace draw_test
