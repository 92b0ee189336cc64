// The matrix toolbox against host matrices, in single and double precision.
#include <array>

#include "tests/game-scene/scene_fixture.h"

namespace scene_test {
namespace {

using testing::ElementsAre;
using testing::FloatNear;
using testing::Pointwise;

using M = std::array<double, 12>;

// Multiplies row-major 3x4 matrices as if each had a fourth row of 0, 0, 0, 1. That is why the
// translation of a is added in column 3 only: a pure translation by 1 along x times one by 4 gives
// 1 * 4 + 1 = 5 in element 3.
M Mul(const M& a, const M& b) {
  M r{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) {
      r[4 * i + j] = a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j] +
                     (j == 3 ? a[4 * i + 3] : 0);
    }
  }
  return r;
}
M RotX(double a) {
  return {1, 0, 0, 0, 0, std::cos(a), -std::sin(a), 0, 0, std::sin(a), std::cos(a), 0};
}
M RotY(double a) {
  return {std::cos(a), 0, std::sin(a), 0, 0, 1, 0, 0, -std::sin(a), 0, std::cos(a), 0};
}
// Matrices act on column vectors, so column j is the image of axis j: a quarter turn puts (0, 1,
// 0) in column 0, taking x to y.
M RotZ(double a) {
  return {std::cos(a), -std::sin(a), 0, 0, std::sin(a), std::cos(a), 0, 0, 0, 0, 1, 0};
}
M Diag(double x, double y, double z) {
  return {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0};
}
// Narrows the double reference to the guest's element type, so comparisons are made float against
// float.
std::vector<float> Floats(const M& m) {
  return std::vector<float>(m.begin(), m.end());
}

// The parameter is the x87 control word, so each TEST_P body runs once in single and once in
// double precision. Tolerances have to hold for the coarser of the two.
class Builders : public SceneTest, public testing::WithParamInterface<uint16_t> {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    ctx().fpu_control = GetParam();
  }
  // A guest matrix is twelve consecutive floats, 12 * 4 = 48 bytes. The same size is allocated for
  // outputs.
  uint32_t PutM(const M& m) {
    const uint32_t at = Alloc(48);
    for (int i = 0; i < 12; ++i) guest::WriteF32(at + 4 * i, static_cast<float>(m[i]));
    return at;
  }
};

TEST_P(Builders, EulerRotationIsRzRyRx) {
  const uint32_t out = Alloc(48);
  CallCdecl(sub_0001BAE0, {out, Put({0.3f, -0.7f, 1.1f})});
  // The rightmost factor acts first: a vector is turned about x, then y, then z. Another order
  // would give a different matrix for these three non-zero angles.
  const M expected = Mul(RotZ(1.1f), Mul(RotY(-0.7f), RotX(0.3f)));
  EXPECT_THAT(Get(out, 12), Pointwise(FloatNear(2e-6), Floats(expected)));
}

TEST_P(Builders, NodeMatrixCompensatesTheParentScale) {
  // The numerator k is set to 3 so that its place in the result can be told from a plain ratio of
  // parent scales.
  guest::WriteF64(kParentScaleNumerator, 3.0);
  const uint32_t s = Put({2, 3, 4}), a = Put({0.3f, -0.7f, 1.1f}), t = Put({5, 6, 7});
  const uint32_t plain = Alloc(48), scaled = Alloc(48);
  CallCdecl(sub_0001BB90, {plain, s, a, t, 0});
  // The checks below fit a factor of k times the parent scale of the column over that of the row,
  // off the diagonal. With parent scale (2, 1, 1), element (0, 1) gets 3 * 1 / 2 = 1.5 and element
  // (1, 0) gets 3 * 2 / 1 = 6. A parent pointer of 0, as in the call before, leaves the correction
  // out.
  CallCdecl(sub_0001BB90, {scaled, s, a, t, Put({2, 1, 1})});
  const M r = Mul(RotZ(1.1f), Mul(RotY(-0.7f), RotX(0.3f)));
  // The scale stands to the right of the rotation, so it multiplies columns: column 0 by 2, column
  // 1 by 3, column 2 by 4.
  M trs = Mul(r, Diag(2, 3, 4));
  trs[3] = 5, trs[7] = 6, trs[11] = 7;
  EXPECT_THAT(Get(plain, 12), Pointwise(FloatNear(1e-5), Floats(trs)));
  const std::vector<float> p = Get(plain, 12), q = Get(scaled, 12);
  // The translation is outside the compensation and stays as given.
  EXPECT_EQ(q[11], 7);
  EXPECT_NEAR(q[1], p[1] * 3.0 / 2, 1e-5);  // element (0, 1): k / 2
  EXPECT_NEAR(q[4], p[4] * 2 * 3.0, 1e-5);  // element (1, 0): 2k
  EXPECT_NEAR(q[9], p[9] * 3.0, 1e-5);      // element (2, 1): k
  EXPECT_FLOAT_EQ(q[0], p[0]);              // the diagonal carries no k
  EXPECT_FLOAT_EQ(q[5], p[5]);
}

TEST_P(Builders, QuaternionNodeMatrixAgreesWithTheEulerOne) {
  // A quaternion holds the sine and cosine of half the turn, so 0.55 here matches the Euler angle
  // 2 * 0.55 = 1.1 about z. Its components are passed in the order x, y, z, w.
  const float half = 0.55f;
  const uint32_t s = Put({2, 3, 4}), t = Put({5, 6, 7}), p = Put({2, 2, 2});
  const uint32_t euler = Alloc(48), quaternion = Alloc(48);
  CallCdecl(sub_0001BB90, {euler, s, Put({0, 0, 2 * half}), t, p});
  CallCdecl(sub_0001BD20, {quaternion, s, Put({0, 0, std::sin(half), std::cos(half)}), t, p});
  EXPECT_THAT(Get(quaternion, 12), Pointwise(FloatNear(1e-5), Get(euler, 12)));
}

TEST_P(Builders, WeightedSumMayWriteOverItsInput) {
  const uint32_t a = PutM(RotX(0.5)), b = PutM(Diag(1, 2, 3));
  const std::vector<float> before_b = Get(b, 12);
  const uint32_t out = Alloc(48);
  // The result is weight * a + b, so weight 0 must reproduce b exactly.
  CallCdecl(sub_0001BE00, {guest::F(0.0f), a, b, out});
  EXPECT_EQ(Get(out, 12), before_b);
  // The elements of a have to be read before the next call, which writes its sum over them.
  const std::vector<float> av = Get(a, 12);
  CallCdecl(sub_0001BE00, {guest::F(2.0f), a, b, a});
  const std::vector<float> sum = Get(a, 12);
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(sum[i], 2 * av[i] + before_b[i]);
}

TEST_P(Builders, RelativeInverse) {
  const M a = Mul(RotZ(0.4), Diag(2, 1, 0.5));
  M at = a;
  at[3] = 1, at[7] = -2, at[11] = 3;
  const M b = Mul(RotY(0.9), Diag(1, 3, 1));
  // The second input is built as at * b, so inverse(at) * (at * b) has to give back b. The
  // translation (1, -2, 3) in at must cancel as well, since b has none.
  const uint32_t ag = PutM(at), bg = PutM(Mul(at, b)), out = Alloc(48);
  EXPECT_EQ(CallCdecl(sub_0001B520, {ag, bg, out}), 1u);
  EXPECT_THAT(Get(out, 12), Pointwise(FloatNear(1e-5), Floats(b)));
  // Written over its second input, the result is the same.
  EXPECT_EQ(CallCdecl(sub_0001B520, {ag, bg, bg}), 1u);
  EXPECT_EQ(Get(bg, 12), Get(out, 12));
  // The identity gives f · B, f read from the image.
  WriteFloats(kUnit, {2.0f});
  const uint32_t id = PutM(Diag(1, 1, 1)), b2 = PutM(b);
  EXPECT_EQ(CallCdecl(sub_0001B520, {id, b2, out}), 1u);
  std::vector<float> twice = Floats(b);
  for (float& v : twice) v *= 2;
  EXPECT_THAT(Get(out, 12), Pointwise(FloatNear(1e-6), twice));
}

TEST_P(Builders, SingularMatrixLeavesTheOutputUntouched) {
  // A scale of 0 along y makes the determinant 0. The nines in out are a marker that shows whether
  // either function wrote before it gave up and returned 0.
  const uint32_t singular = PutM(Diag(1, 0, 1)), b = PutM(RotX(1)),
                 out = Put({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
  EXPECT_EQ(CallCdecl(sub_0001B520, {singular, b, out}), 0u);
  EXPECT_EQ(CallCdecl(sub_0001B990, {singular, out}), 0u);
  EXPECT_THAT(Get(out, 12), testing::Each(9.0f));
}

TEST_P(Builders, NormalMatrixIsTheInverseTransposed) {
  M a = Mul(RotZ(0.3), Diag(2, 4, 8));
  // The translation must not survive: the expected matrix has zeros in its fourth column.
  a[3] = 7;
  const uint32_t ag = PutM(a);
  EXPECT_EQ(CallCdecl(sub_0001B990, {ag, ag}), 1u);
  // For a rotation R and a diagonal D the inverse transpose of R * D is R * inverse(D), so the
  // scales 2, 4, 8 become 0.5, 0.25, 0.125 while the rotation stays. Input and output share one
  // address here.
  EXPECT_THAT(Get(ag, 12),
              Pointwise(FloatNear(1e-6), Floats(Mul(RotZ(0.3), Diag(0.5, 0.25, 0.125)))));
}

TEST_P(Builders, EulerAnglesRoundTrip) {
  struct Case {
    std::array<float, 3> angles;
    std::array<float, 3> expected;
  };
  const float quarter = static_cast<float>(std::numbers::pi / 2);
  // The y angles stay within a quarter turn, where x and z are unique even when they go beyond it,
  // as -2.5 and 3.0 do. At exactly a quarter turn only x - z is determined, so the third case uses
  // 0 for both.
  for (const Case& c : {Case{{0.3f, -0.7f, 1.1f}, {0.3f, -0.7f, 1.1f}},
                        Case{{-2.5f, 1.2f, 3.0f}, {-2.5f, 1.2f, 3.0f}},
                        Case{{0.0f, quarter, 0.0f}, {0.0f, quarter, 0.0f}}}) {
    const uint32_t node = Alloc(48), angles = Alloc(12);
    // The uneven scale (2, 3, 4) is there so that the angles come back right only if the scale is
    // taken out first.
    CallCdecl(sub_0001BB90, {node, Put({2, 3, 4}), Put({c.angles[0], c.angles[1], c.angles[2]}),
                             Put({1, 1, 1}), 0});
    CallCdecl(sub_0001BEF0, {node, angles});
    EXPECT_THAT(Get(angles, 3), Pointwise(FloatNear(2e-5), c.expected));
  }
  // At a quarter turn of y the z angle is folded into x and z is 0.
  const uint32_t m = Alloc(48), angles = Alloc(12);
  CallCdecl(sub_0001BAE0, {m, Put({0.2f, quarter, 0.5f})});
  CallCdecl(sub_0001BEF0, {m, angles});
  EXPECT_EQ(Get(angles, 3)[2], 0.0f);
  EXPECT_NEAR(Get(angles, 3)[1], quarter, 1e-6);
  // A zero column gives zero angles.
  const uint32_t flat = PutM(Mul(RotX(0.5), Diag(1, 0, 1)));
  // A non-zero value in the first angle shows that the call really writes the zeros and does not
  // return early.
  guest::WriteF32(angles, 7);
  CallCdecl(sub_0001BEF0, {flat, angles});
  EXPECT_THAT(Get(angles, 3), ElementsAre(0, 0, 0));
}

TEST_P(Builders, ScaleOfAMatrix) {
  // With the scale on the right, the lengths of the columns are 2, 3 and 4, whatever the rotation.
  const M r = Mul(RotZ(0.7), Mul(RotX(-0.4), Diag(2, 3, 4)));
  const uint32_t m = PutM(r), out = Alloc(12);
  CallCdecl(sub_0001C030, {m, out});
  EXPECT_THAT(Get(out, 3), Pointwise(FloatNear(1e-5), {2.0f, 3.0f, 4.0f}));
  M mirrored = r;
  // Negating the third column (elements 2, 6 and 10) turns the matrix into a reflection without
  // changing any column length.
  for (int i = 0; i < 3; ++i) mirrored[4 * i + 2] = -r[4 * i + 2];
  // The factor from the image multiplies all three lengths of a mirrored matrix: 2, 3, 4 times
  // -0.5 gives -1, -1.5, -2. The unmirrored matrix above is unaffected by it.
  guest::WriteF64(kMirrorFactor, -0.5);
  CallCdecl(sub_0001C030, {PutM(mirrored), out});
  EXPECT_THAT(Get(out, 3), Pointwise(FloatNear(1e-5), {-1.0f, -1.5f, -2.0f}));
}

INSTANTIATE_TEST_SUITE_P(Precision, Builders, testing::Values(kSinglePrecision, kDoublePrecision));

class FrameRelative : public SceneTest {};

TEST_F(FrameRelative, MatrixInTheFrameOfTheNearestFrameAncestor) {
  const uint32_t root = NewNode(0, kFrameRoot);
  const uint32_t mid = NewNode(root, 0);
  const uint32_t n = NewNode(mid, 0);
  WriteFloats(root + kWorld, {1, 0, 0, 10, 0, 1, 0, 20, 0, 0, 1, 30});
  WriteFloats(n + kWorld, {1, 0, 0, 11, 0, 1, 0, 22, 0, 0, 1, 33});
  const uint32_t out = Put({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
  // A frame root has no frame to be relative to: the call returns 0 and the nines stay.
  EXPECT_EQ(CallCdecl(sub_00014870, {root, out}), 0u);
  EXPECT_THAT(Get(out, 12), testing::Each(9.0f));
  // The search passes over mid, which has no frame flag, and stops at root. Subtracting the
  // translations gives 11 - 10, 22 - 20, 33 - 30 = 1, 2, 3, and the return value is the output
  // address.
  EXPECT_EQ(CallCdecl(sub_00014870, {n, out}), out);
  EXPECT_THAT(Get(out, 12), ElementsAre(1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3));

  // A frame-offset node: the inverse of its own frame matrix, whatever is above.
  guest::Write32(n + kFlags, kFrameOffset);
  const uint32_t frame = Put({1, 0, 0, 4, 0, 1, 0, 5, 0, 0, 1, 6});
  guest::Write32(n + kFrameMatrix, frame);
  CallCdecl(sub_00014870, {n, out});
  EXPECT_THAT(Get(out, 12), ElementsAre(1, 0, 0, -4, 0, 1, 0, -5, 0, 0, 1, -6));

  // No frame ancestor at all: the world matrix as it is.
  guest::Write32(n + kFlags, 0);
  guest::Write32(root + kFlags, 0);
  CallCdecl(sub_00014870, {n, out});
  EXPECT_EQ(Get(out, 12), Get(n + kWorld, 12));

  // Below a frame-offset ancestor: relative to its world times its frame.
  guest::Write32(mid + kFlags, kFrameOffset);
  guest::Write32(mid + kFrameMatrix, frame);
  WriteFloats(mid + kWorld, {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1});
  CallCdecl(sub_00014870, {n, out});
  // The translation of mid times its frame is (1, 1, 1) + (4, 5, 6) = (5, 6, 7), and (11, 22, 33)
  // less that is (6, 16, 26).
  EXPECT_THAT(Get(out, 12), ElementsAre(1, 0, 0, 6, 0, 1, 0, 16, 0, 0, 1, 26));
}

}  // namespace
}  // namespace scene_test
