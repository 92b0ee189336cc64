// Curves with the constants 0, 1, 2, 3, 4, 6 and 1/6 in the image, in single
// and double precision.
#include <limits>
#include <utility>

#include "tests/game-scene/scene_fixture.h"

namespace scene_test {
namespace {

using testing::ElementsAre;
using testing::FloatNear;
using testing::Pointwise;

// Runs each test under both x87 control words. Curves are built in guest memory as a record
// pointing to separate arrays of key times and points.
class Curves : public SceneTest, public testing::WithParamInterface<uint16_t> {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    ctx().fpu_control = GetParam();
    // Both jump tables have four entries, one for each of the kinds 0 to 3.
    WriteTable(curve::kShapeCases, {0x1F0D3, 0x1F111, 0x1F130, 0x1F14F});
    WriteTable(curve::kEndCases, {0x1F18F, 0x1F1B2, 0x1F1D5, 0x1F1F7});
  }
  uint32_t Curve(uint8_t kind, std::initializer_list<float> times,
                 std::initializer_list<float> points) {
    const uint32_t c = Alloc(24);
    guest::Write8(c + curve::kKind, kind);
    // The count is that of the key times, not of the points, which come as three floats each and
    // may be more numerous.
    guest::Write16(c + curve::kCount, static_cast<uint16_t>(times.size()));
    guest::Write32(c + curve::kTimes, Put(times));
    guest::Write32(c + curve::kPoints, Put(points));
    return c;
  }
  std::vector<float> At(uint32_t curve, float t) {
    // The -7s mark an output that was never written, which the unknown kind relies on.
    const uint32_t out = Put({-7, -7, -7});
    CallCdecl(sub_0001F530, {out, curve, guest::F(t)});
    return Get(out, 3);
  }
  double Parameter(uint32_t curve, float t) {
    // This function takes the curve in edi and only the time on the stack.
    return CallFloat(sub_0001F3C0, {guest::F(t)}, {.edi = curve});
  }
};

TEST_P(Curves, LinearKeyCurveFollowsItsKeyTimes) {
  const uint32_t c = Curve(0, {0, 0.25f, 1}, {0, 0, 0, 4, 8, 12, 8, 0, 4});
  struct Case {
    float t;
    std::vector<float> point;
  };
  // Time 0.625 lies halfway between the keys 0.25 and 1, so the point is the middle of (4, 8, 12)
  // and (8, 0, 4), which is (6, 4, 8). Times before the first key and after the last give the end
  // points.
  for (const Case& k : {Case{-1, {0, 0, 0}}, Case{0, {0, 0, 0}}, Case{0.25f, {4, 8, 12}},
                        Case{0.625f, {6, 4, 8}}, Case{1, {8, 0, 4}}, Case{2, {8, 0, 4}}}) {
    EXPECT_THAT(At(c, k.t), Pointwise(FloatNear(1e-5), k.point)) << k.t;
  }
  // An inner key time is the end of the earlier segment.
  EXPECT_DOUBLE_EQ(Parameter(c, 0.25f), 0.5);
}

// Times at or below the first key give 0; times not below 1, a time that is
// not a number among them, give 1.
TEST_P(Curves, ParameterOutsideTheKeysIsAnEnd) {
  const uint32_t c = Curve(0, {0, 0.25f, 1}, {0, 0, 0, 4, 8, 12, 8, 0, 4});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const auto& [t, parameter] :
       {std::pair{-1.0f, 0.0}, std::pair{0.0f, 0.0}, std::pair{1.0f, 1.0}, std::pair{2.0f, 1.0},
        std::pair{nan, 1.0}}) {
    EXPECT_EQ(Parameter(c, t), parameter) << t;
  }
}

TEST_P(Curves, KeySearchEndsAtTheLastSegment) {
  // The word after the last key time is below t: the search must not read it.
  const uint32_t c = Curve(0, {0, 0.5f, 0.8f, 0.0f}, {});
  guest::Write16(c + curve::kCount, 3);
  // Time 0.9 is past the last key 0.8 but below 1, so it is not clamped: it extends the second of
  // two segments, (1 + 0.4 / 0.3) / 2, about 1.167.
  EXPECT_NEAR(Parameter(c, 0.9f), (1 + (0.9 - 0.5) / 0.3) / 2, 1e-6);
}

TEST_P(Curves, HermiteSegment) {
  const auto h = [&](float t) {
    // The first argument is the reciprocal of the segment's duration, so 0.25 makes t run from 0
    // to 4. The next two after t are the end values, then come the end tangents.
    return CallFloat(sub_0001ED30, {guest::F(0.25f), guest::F(t), guest::F(0), guest::F(8),
                                    guest::F(0), guest::F(0)});
  };
  EXPECT_DOUBLE_EQ(h(0), 0);
  // At t = 2 the scaled time is 0.5, where the Hermite weight of the end value is 3 * 0.25 - 2 *
  // 0.125 = 0.5, so 8 gives 4.
  EXPECT_DOUBLE_EQ(h(2), 4);
  EXPECT_DOUBLE_EQ(h(4), 8);
  // With a tangent only: m0 · (k²t³ - 2kt² + t) at t = 1, k = 1/4.
  EXPECT_NEAR(CallFloat(sub_0001ED30, {guest::F(0.25f), guest::F(1), 0, 0, guest::F(2), 0}),
              2 * (1.0 / 16 - 0.5 + 1), 1e-6);
}

TEST_P(Curves, BasesSumToOne) {
  // With four equal control points of (1, 1, 1) each output component is just the sum of the four
  // basis weights.
  const uint32_t points = Put({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  const uint32_t out = Alloc(12);
  for (float u : {0.0f, 0.3f, 0.5f, 0.9f, 1.0f}) {
    CallCdecl(sub_0001EF90, {out, points, guest::F(u)});
    EXPECT_THAT(Get(out, 3), Pointwise(FloatNear(1e-6), {1, 1, 1})) << "Bezier " << u;
    CallCdecl(sub_0001EEA0, {out, points, guest::F(u)});
    EXPECT_THAT(Get(out, 3), Pointwise(FloatNear(1e-6), {1, 1, 1})) << "B-spline " << u;
    CallCdecl(sub_0001EDB0, {out, points, guest::F(0.5f), guest::F(u)});
    EXPECT_THAT(Get(out, 3), Pointwise(FloatNear(1e-6), {1, 1, 1})) << "cardinal " << u;
  }
  // The cardinal spline runs from P1 to P2.
  const uint32_t line = Put({0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0});
  // A raw 0 passes as the float 0, since both have the same bits. The inner points P1 and P2 lie
  // at x = 1 and x = 2.
  CallCdecl(sub_0001EDB0, {out, line, guest::F(0.5f), 0});
  EXPECT_THAT(Get(out, 3), ElementsAre(1, 0, 0));
  CallCdecl(sub_0001EDB0, {out, line, guest::F(0.5f), guest::F(1)});
  EXPECT_THAT(Get(out, 3), ElementsAre(2, 0, 0));
}

TEST_P(Curves, BSplineEndUsesTheLastSegmentsPoints) {
  // Five points give two segments of four, starting at the first and at the second point.
  const uint32_t c = Curve(2, {0, 0.5f, 1}, {0, 0, 0, 1, 0, 0, 3, 0, 0, 6, 0, 0, 10, 0, 0});
  const uint32_t expected = Alloc(12);
  // Twelve bytes skip one point. At parameter 1 the last segment, x = 1, 3, 6, 10, gives (3 + 4 *
  // 6 + 10) / 6, about 6.17, so the curve does not end on its last point.
  CallCdecl(sub_0001EEA0, {expected, guest::Read32(c + curve::kPoints) + 12, guest::F(1)});
  const uint32_t out = Alloc(12);
  CallCdecl(sub_0001F050, {out, c, guest::F(1)});
  EXPECT_EQ(Get(out, 3), Get(expected, 3));
  // Outside [0, 1] nothing is written.
  WriteFloats(out, {-1, -1, -1});
  CallCdecl(sub_0001F050, {out, c, guest::F(1.5f)});
  CallCdecl(sub_0001F050, {out, c, guest::F(-0.5f)});
  EXPECT_THAT(Get(out, 3), ElementsAre(-1, -1, -1));
}

TEST_P(Curves, ArcLengthKindsMoveAtTheirSpeed) {
  // Five coefficients of the squared speed as a polynomial in u, highest power first. A constant
  // 100 means speed 10, so the length from 0 to 1 is 10.
  const uint32_t constant = Put({0, 0, 0, 0, 100});
  EXPECT_NEAR(CallFloat(sub_0001F240, {0, guest::F(1), constant}), 10, 1e-5);
  const uint32_t linear = Put({0, 0, 1, 0, 0});  // |dP/du|² = u²
  // The squared speed u² has the root u, and its integral from 0 to 1 is 0.5.
  EXPECT_NEAR(CallFloat(sub_0001F240, {0, guest::F(1), linear}), 0.5, 1e-6);
  // A Bezier along x of length 10, evenly parametrised.
  const uint32_t c = Curve(1, {0, 1}, {0, 0, 0, 10.0f / 3, 0, 0, 20.0f / 3, 0, 0, 10, 0, 0});
  guest::WriteF32(c + curve::kSpeed, 10);
  guest::Write32(c + curve::kCoefficients, constant);
  EXPECT_THAT(At(c, 0.5f), Pointwise(FloatNear(1e-3), {5, 0, 0}));
  EXPECT_THAT(At(c, 0.25f), Pointwise(FloatNear(1e-3), {2.5f, 0.0f, 0.0f}));
}

TEST_P(Curves, UnknownKindWritesNothing) {
  // Kind 4 is one past the four table entries, so it must be rejected before the jump.
  const uint32_t c = Curve(4, {0, 1}, {0, 0, 0, 1, 1, 1});
  EXPECT_THAT(At(c, 0.5f), ElementsAre(-7, -7, -7));
}

INSTANTIATE_TEST_SUITE_P(Precision, Curves, testing::Values(kSinglePrecision, kDoublePrecision));

}  // namespace
}  // namespace scene_test
