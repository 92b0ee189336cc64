// Spheres against solid boxes and box interiors, in the box's frame.
#include "tests/game-model/collision_fixture.h"

namespace collision_test {
namespace {

using testing::ElementsAre;
using testing::FloatNear;

// Tests a sphere against a box in two ways: Solid() pushes it out of a filled box, and Interior()
// keeps it within the walls. Both take the sphere, the box and an output of four floats, the
// contact normal followed by the depth, and return 1 on contact or 0. They also record the face in
// a bit field of the box's flags. Output is preset to -7, so a miss can be seen to write nothing.
// Most cases use an axis-aligned box, and a few turn it to check that normals come back in world
// space.
class BoxTests : public CollisionTest {
 protected:
  void SetUp() override {
    CollisionTest::SetUp();
    set_ = NewSet(2);
    sphere_ = Shape(set_, 0);
    box_ = Shape(set_, 1);
    out_ = Put({-7, -7, -7, -7});
  }
  uint32_t Solid() { return CallCdecl(sub_000701D0, {sphere_, box_, out_}); }
  uint32_t Interior() { return CallCdecl(sub_00070990, {sphere_, box_, out_}); }
  std::vector<float> Out() const { return Get(out_, 4); }
  uint32_t FaceField() const { return Flags(box_) & kFaceField; }
  uint32_t set_ = 0, sphere_ = 0, box_ = 0, out_ = 0;
};

TEST_F(BoxTests, InteriorWalls) {
  const uint32_t ident = Identity();
  struct Case {
    const char* what;
    uint32_t faces;
    V3 c;
    float r;
    uint32_t result, face;
    std::vector<float> out;
  } const cases[] = {
      {"no face", 0, {5, 1, 5}, 1.5f, 0, 0, {-7, -7, -7, -7}},
      {"exactly r from a wall", kAllFaces, {5, 1, 5}, 1, 0, 0, {-7, -7, -7, -7}},
      {"nearest wall", kAllFaces, {5, 1, 5}, 1.5f, 1, 0x4000000, {0, 1, 0, 0.5f}},
      {"equal walls keep the earlier", kAllFaces, {1, 5, 1}, 2, 1, 0x400000, {0, 0, 1, 1}},
      {"left through a wall", kAllFaces, {5, 5, 10.5f}, 1, 1, 0x1000000, {0, 0, -1, 1.5f}},
      {"only max x enabled", kMaxX, {1, 1, 1}, 9.5f, 1, 0x2000000, {-1, 0, 0, 0.5f}},
  };
  for (const Case& c : cases) {
    Sphere(sphere_, ident, c.c, c.r);
    // The last term presets a bit of the face field. A miss must leave it alone, while a hit must
    // replace it with the bit of the wall.
    Box(box_, 0, {0, 0, 0}, {10, 10, 10}, kBoxInterior | c.faces | 0x8000000);
    WriteFloats(out_, {-7, -7, -7, -7});
    EXPECT_EQ(Interior(), c.result) << c.what;
    EXPECT_EQ(Out(), c.out) << c.what;
    EXPECT_EQ(FaceField(), c.result ? c.face : 0x8000000u) << c.what;
    // Bits outside the face field have to survive the call unchanged.
    EXPECT_EQ(Flags(box_) & ~kFaceField, kBoxInterior | c.faces) << c.what;
  }
}

TEST_F(BoxTests, InteriorOnATurnedMatrix) {
  // Local x is world y: the min-x wall pushes along world +y.
  Box(box_, Turned(1, {0, 0, 0}), {0, 0, 0}, {10, 10, 10}, kBoxInterior | kAllFaces);
  // In the box's frame the centre is (0.5, 5, 5), 0.5 from min x, so radius 1 gives a depth of
  // 0.5.
  Sphere(sphere_, Identity(), {-5, 0.5f, 5}, 1);
  EXPECT_EQ(Interior(), 1u);
  EXPECT_EQ(Out(), (std::vector<float>{0, 1, 0, 0.5f}));
  EXPECT_EQ(FaceField(), 0x800000u);
}

TEST_F(BoxTests, SolidBoxOutsideFaces) {
  const uint32_t ident = Identity();
  struct Case {
    const char* what;
    V3 lo, hi, c;
    uint32_t result, field;
    std::vector<float> out;
  } const cases[] = {
      // The face field is the enabled faces' bits with the hit face's removed.
      {"beside min x", {0, 0, 0}, {4, 4, 4}, {-0.5f, 2, 2}, 1, 0xF400000, {-1, 0, 0, 0.5f}},
      {"exactly r beyond min x", {0, 0, 0}, {4, 4, 4}, {-1, 2, 2}, 0, 0, {-7, -7, -7, -7}},
      {"exactly r beyond max x", {0, 0, 0}, {4, 4, 4}, {5, 2, 2}, 0, 0, {-7, -7, -7, -7}},
      {"above a y plate", {0, 2, 0}, {4, 2, 4}, {2, 2.5f, 2}, 1, 0x7C00000, {0, 1, 0, 0.5f}},
      // The plate's x and z faces give no bit of their own.
      {"beside a y plate", {0, 2, 0}, {4, 2, 4}, {-0.5f, 2, 2}, 1, 0xFC00000, {-1, 0, 0, 0.5f}},
  };
  for (const Case& c : cases) {
    Sphere(sphere_, ident, c.c, 1);
    Box(box_, 0, c.lo, c.hi, kSolidBox | kAllFaces);
    WriteFloats(out_, {-7, -7, -7, -7});
    EXPECT_EQ(Solid(), c.result) << c.what;
    EXPECT_EQ(Out(), c.out) << c.what;
    EXPECT_EQ(FaceField(), c.field) << c.what;
  }
}

TEST_F(BoxTests, SolidBoxEdgeAndRotation) {
  // Outside two faces: the normalised edge-to-centre vector.
  Sphere(sphere_, Identity(), {-0.3f, 4.4f, 2}, 1);
  Box(box_, 0, {0, 0, 0}, {4, 4, 4}, kSolidBox | kAllFaces);
  EXPECT_EQ(Solid(), 1u);
  EXPECT_THAT(Out(),
              ElementsAre(FloatNear(-0.6f, 1e-6), FloatNear(0.8f, 1e-6), 0, FloatNear(0.5f, 1e-6)));
  EXPECT_EQ(FaceField(), 0x7400000u);
  // Beside min x of a box turned a quarter about z and moved: the normal
  // (-1, 0, 0) comes out rotated to (0, -1, 0).
  Box(box_, Turned(1, {10, 0, 0}), {0, 0, 0}, {4, 4, 4}, kSolidBox | kAllFaces);
  // Less the offset of 10 and turned back, the centre is (-0.5, 2, 2) in the box's frame.
  Sphere(sphere_, Identity(), {8, -0.5f, 2}, 1);
  EXPECT_EQ(Solid(), 1u);
  EXPECT_EQ(Out(), (std::vector<float>{0, -1, 0, 0.5f}));
}

TEST_F(BoxTests, SolidBoxInsideAndPoints) {
  const uint32_t ident = Identity();
  struct Case {
    const char* what;
    V3 c;
    float r;
    uint32_t extra, faces, result, field;
    std::vector<float> out;
  } const cases[] = {
      {"inside leaves through the farthest face",
       {1, 3, 2},
       1,
       0,
       kAllFaces,
       1,
       0x4000000,
       {0, -1, 0, 4}},
      {"a centre on max x is inside", {4, 2, 2}, 1, 0, kAllFaces, 1, 0x800000, {-1, 0, 0, 5}},
      {"a point on a face plane is inside",
       {0, 2, 2},
       0,
       kPoint,
       kAllFaces,
       1,
       0x2000000,
       {1, 0, 0, 4}},
      {"a point outside", {-0.1f, 2, 2}, 0, kPoint, kAllFaces, 0, 0, {-7, -7, -7, -7}},
      // No usable face: no contact rather than a depth of r minus the largest float.
      {"inside a box without faces", {1, 3, 2}, 1, 0, 0, 0, 0, {-7, -7, -7, -7}},
      {"a point in a box without faces", {1, 3, 2}, 0, kPoint, 0, 0, 0, {-7, -7, -7, -7}},
  };
  for (const Case& c : cases) {
    Sphere(sphere_, ident, c.c, c.r, c.extra);
    Box(box_, 0, {0, 0, 0}, {4, 4, 4}, kSolidBox | c.faces);
    WriteFloats(out_, {-7, -7, -7, -7});
    EXPECT_EQ(Solid(), c.result) << c.what;
    EXPECT_EQ(Out(), c.out) << c.what;
    EXPECT_EQ(FaceField(), c.field) << c.what;
  }
}

TEST_F(BoxTests, ABoxWithoutAnInverseHitsNothing) {
  Box(box_, Put({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), {0, 0, 0}, {4, 4, 4}, kSolidBox | kAllFaces);
  // Large enough to reach the box from anywhere near it, so a result of 0 can't be put down to
  // distance.
  Sphere(sphere_, Identity(), {0, 0, 0}, 100);
  EXPECT_EQ(Solid(), 0u);
  // Replaces only the flags word, so the same box with the same all-zero matrix is now tested as
  // an interior.
  guest::Write32(box_, kBoxInterior | kAllFaces);
  EXPECT_EQ(Interior(), 0u);
  EXPECT_EQ(Out(), (std::vector<float>{-7, -7, -7, -7}));
  EXPECT_EQ(FaceField(), 0u);
}

}  // namespace
}  // namespace collision_test
