// Sphere against sphere and capsule against sphere, placed by their matrices.
#include <cmath>
#include <limits>

#include "tests/game-model/collision_fixture.h"

namespace collision_test {
namespace {

using testing::ElementsAre;
using testing::FloatEq;

class SphereTests : public CollisionTest {
 protected:
  void SetUp() override {
    CollisionTest::SetUp();
    set_ = NewSet(2);
    a_ = Shape(set_, 0);
    b_ = Shape(set_, 1);
    out_ = Put({-7, -7, -7, -7});
  }
  uint32_t Spheres() { return CallCdecl(sub_00070010, {a_, b_, out_}); }
  uint32_t CapsuleSphere() { return CallCdecl(sub_00070C80, {a_, b_, out_}); }
  std::vector<float> Out() const { return Get(out_, 4); }
  uint32_t set_ = 0, a_ = 0, b_ = 0, out_ = 0;
};

TEST_F(SphereTests, SphereAgainstSphere) {
  struct Case {
    const char* what;
    V3 ca, cb;
    uint32_t result;
    std::vector<float> out;
  } const cases[] = {
      {"touching", {3, 0, 0}, {0, 0, 0}, 1, {3, 0, 0, 0}},
      {"equal centres", {1, 2, 3}, {1, 2, 3}, 1, {0, 0, 0, 3}},
      {"overlapping", {0, 0, 1}, {0, 0, -1}, 1, {0, 0, 2, 1}},
      {"a miss keeps the depth", {0, 4, 0}, {0, 0, 0}, 0, {0, 4, 0, -7}},
  };
  const uint32_t m = Identity();
  for (const Case& c : cases) {
    Sphere(a_, m, c.ca, 1);
    Sphere(b_, m, c.cb, 2);
    WriteFloats(out_, {-7, -7, -7, -7});
    EXPECT_EQ(Spheres(), c.result) << c.what;
    EXPECT_EQ(Out(), c.out) << c.what;
  }
}

TEST_F(SphereTests, PlacementByMatrixTranslationAndScaledRadius) {
  // a: local (1, 0, 0) under a quarter turn scaled by 2, moved to (0, 0, 5):
  // world (0, 2, 5), radius 0.5 doubled to 1.
  Sphere(a_, Turned(2, {0, 0, 5}), {1, 0, 0}, 0.5f, kScaledRadius);
  // b: the centre is the matrix's translation whatever the stored centre.
  Sphere(b_, Moved({0, 0, 5}), {9, 9, 9}, 1.5f, kCentreOnMatrix);
  EXPECT_EQ(Spheres(), 1u);
  EXPECT_EQ(Out(), (std::vector<float>{0, 2, 0, 0.5f}));
  // Without the flag the radius stays as stored.
  Sphere(a_, Turned(2, {0, 0, 5}), {1, 0, 0}, 0.5f);
  WriteFloats(out_, {-7, -7, -7, -7});
  EXPECT_EQ(Spheres(), 1u);
  EXPECT_THAT(Out()[3], FloatEq(0.0f));
}

TEST_F(SphereTests, CapsuleEndsComeBeforeItsInterior) {
  const uint32_t m = Identity();
  // Both ends within reach: the second point's contact.
  Capsule(a_, m, {0, 0, 0}, {2, 0, 0}, 1);
  Sphere(b_, m, {1, 1, 0}, 1);
  EXPECT_EQ(CapsuleSphere(), 1u);
  EXPECT_THAT(Out(), ElementsAre(1, -1, 0, FloatEq(2 - std::sqrt(2.0f))));
  // Only the first end in reach.
  Sphere(b_, m, {-1, 0, 0}, 0.5f);
  EXPECT_EQ(CapsuleSphere(), 1u);
  EXPECT_EQ(Out(), (std::vector<float>{1, 0, 0, 0.5f}));
  // Beside the middle of a long capsule: perpendicular to the segment.
  Capsule(a_, m, {-10, 0, 0}, {10, 0, 0}, 1);
  Sphere(b_, m, {5, 0, 1.5f}, 1);
  EXPECT_EQ(CapsuleSphere(), 1u);
  EXPECT_EQ(Out(), (std::vector<float>{0, 0, -1.5f, 0.5f}));
  // Level with the segment but beyond its end, out of reach: nothing written.
  Sphere(b_, m, {13, 0, 0}, 1);
  WriteFloats(out_, {-7, -7, -7, -7});
  EXPECT_EQ(CapsuleSphere(), 0u);
  EXPECT_EQ(Out(), (std::vector<float>{-7, -7, -7, -7}));
  // Beside the middle but out of reach: the vector is written, not the depth.
  Sphere(b_, m, {5, 4, 0}, 1);
  EXPECT_EQ(CapsuleSphere(), 0u);
  EXPECT_EQ(Out(), (std::vector<float>{0, -4, 0, -7}));
  // A zero-length capsule out of reach at both ends.
  Capsule(a_, m, {1, 1, 1}, {1, 1, 1}, 1);
  Sphere(b_, m, {5, 1, 1}, 1);
  WriteFloats(out_, {-7, -7, -7, -7});
  EXPECT_EQ(CapsuleSphere(), 0u);
  EXPECT_EQ(Out(), (std::vector<float>{-7, -7, -7, -7}));
}

// A radius that is not a number reaches nothing: every test of a distance
// against the reach fails, so no depth is written.
TEST_F(SphereTests, ARadiusThatIsNotANumberGivesNoContact) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const uint32_t m = Identity();
  struct Case {
    const char* what;
    bool capsule;
    V3 sphere;
    std::vector<float> vector;  // out +0..+8 afterwards
  } const cases[] = {
      {"spheres", false, {0, 0, 1}, {0, 0, -1}},
      {"capsule interior", true, {5, 0, 1.5f}, {0, 0, -1.5f}},
      {"capsule end", true, {10.5f, 0, 0}, {-7, -7, -7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.capsule) {
      Capsule(a_, m, {-10, 0, 0}, {10, 0, 0}, nan);
    } else {
      Sphere(a_, m, {0, 0, 0}, nan);
    }
    Sphere(b_, m, c.sphere, 1);
    WriteFloats(out_, {-7, -7, -7, -7});
    EXPECT_EQ(c.capsule ? CapsuleSphere() : Spheres(), 0u);
    std::vector<float> out = Out();
    EXPECT_EQ(out.back(), -7.0f) << "the depth is not written";
    out.pop_back();
    EXPECT_EQ(out, c.vector);
  }
}

TEST_F(SphereTests, CapsuleSecondPointMatrices) {
  // The second point rides on the second matrix unless 0x20000000.
  Capsule(a_, Identity(), {0, 0, 0}, {0, 0, 0}, 1);
  guest::Write32(a_ + kShapeMatrix2, Moved({0, 10, 0}));
  Sphere(b_, Identity(), {0, 11, 0}, 0.5f);
  EXPECT_EQ(CapsuleSphere(), 1u);
  EXPECT_EQ(Out(), (std::vector<float>{0, -1, 0, 0.5f}));
  guest::Write32(a_, kCapsule | kSecondOnFirst);
  EXPECT_EQ(CapsuleSphere(), 0u);
}

TEST_F(SphereTests, ASweptCapsuleRemembersItsFirstPoint) {
  const uint32_t m = Moved({4, 0, 0});
  Capsule(a_, m, {0, 0, 0}, {-100, 0, 0}, 1, kSwept);
  Sphere(b_, Identity(), {50, 0, 0}, 1);
  EXPECT_EQ(CapsuleSphere(), 0u);
  EXPECT_EQ(Get(a_ + kShapeSecond, 3), (std::vector<float>{4, 0, 0}));
  // Unmoved, the second test sweeps from the same point: P1 = P0.
  Sphere(b_, Identity(), {4, 1.5f, 0}, 1);
  EXPECT_EQ(CapsuleSphere(), 1u);
  EXPECT_EQ(Out(), (std::vector<float>{0, -1.5f, 0, 0.5f}));
}

class CapsulePrecision : public SphereTests, public testing::WithParamInterface<uint16_t> {};

// The interior point at t / L2 = 1/3 along the segment, in the precision the
// control word sets.
TEST_P(CapsulePrecision, InteriorGolden) {
  ctx().fpu_control = GetParam();
  const bool single = GetParam() == kSinglePrecision;
  const uint32_t m = Identity();
  Capsule(a_, m, {0, 0, 0}, {3, 3, 0}, 1);
  Sphere(b_, m, {0.3f, 2.7f, 0.1f}, 1);
  EXPECT_EQ(CapsuleSphere(), 1u);
  auto r = [single](double v) { return single ? static_cast<double>(static_cast<float>(v)) : v; };
  const double qx = 0.3f, qy = 2.7f, qz = 0.1f;
  const double t = r(r(3 * qx) + r(3 * qy)) + 0 * qz, k = r(t / 18.0);
  const float ox = static_cast<float>(r(r(k * 3) - qx)), oy = static_cast<float>(r(r(k * 3) - qy)),
              oz = static_cast<float>(-qz);
  const double d = r(std::sqrt(r(r(r(double(ox) * ox) + r(double(oy) * oy)) + r(double(oz) * oz))));
  EXPECT_EQ(Out(), (std::vector<float>{ox, oy, oz, static_cast<float>(r(2 - d))}));
}

// Sphere against sphere off the axes: the length and the depth rounded as
// the control word sets.
TEST_P(CapsulePrecision, SphereGolden) {
  ctx().fpu_control = GetParam();
  const bool single = GetParam() == kSinglePrecision;
  auto r = [single](double v) { return single ? static_cast<double>(static_cast<float>(v)) : v; };
  const uint32_t m = Moved({0.5f, 0, 0});
  Sphere(a_, m, {0.1f, 0.2f, 0.3f}, 0.7f);
  Sphere(b_, m, {0, 0, 0}, 0.6f);
  EXPECT_EQ(Spheres(), 1u);
  const double cx = static_cast<float>(r(double(0.1f) + 0.5));  // stored centre
  const double x = static_cast<float>(cx - 0.5), y = 0.2f, z = 0.3f;
  const double d = r(std::sqrt(r(r(r(x * x) + r(y * y)) + r(z * z))));
  const double reach = r(double(0.7f) + double(0.6f));
  EXPECT_EQ(Out(), (std::vector<float>{static_cast<float>(x), 0.2f, 0.3f,
                                       static_cast<float>(r(reach - d))}));
}

INSTANTIATE_TEST_SUITE_P(Precision, CapsulePrecision,
                         testing::Values(kSinglePrecision, kDoublePrecision));

}  // namespace
}  // namespace collision_test
