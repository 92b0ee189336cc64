// Pose matrices from direction, roll, scale and translation, and the
// model-node transform, in single and double precision.
#include <cmath>
#include <numbers>

#include "game/scene/matrix_builders.h"
#include "game/scene/scene_node.h"
#include "tests/game-model/instance_fixture.h"

// Runs the guest routines that build pose matrices and checks their 3x4 results, stored row by row
// with the translation in words 3, 7 and 11. Pose calls the builder directly and compares it with
// the same arithmetic redone in C++ through X87. Transform puts node A under a parent whose matrix
// is set by hand, calls the node transform and compares the world matrix with one composed by the
// guest's own routines. The FPU control word is set from the test parameter after the base setup,
// and the helpers follow the same parameter, so expected and actual values round alike.
GUEST_DECLARE(00032870);  // MatrixMultiply(a, b, out)

namespace model_test {
namespace {

using scene_test::kDoublePrecision;
using scene_test::kSinglePrecision;
namespace scene = game::scene;

// The x87 as the guest's control word sets it: every step rounded to
// single precision in single mode; stores always rounded.
struct X87 {
  // When false, r returns its argument unchanged, since double arithmetic in C++ already rounds
  // each step.
  bool single;
  double r(double v) const { return single ? static_cast<float>(v) : v; }
};

class Pose : public InstanceTest, public testing::WithParamInterface<uint16_t> {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    ctx().fpu_control = GetParam();
  }
  X87 x87() const { return {GetParam() == kSinglePrecision}; }

  // sub_0006DFF0 over (direction, roll), scale or none, translation.
  std::vector<float> Build(std::initializer_list<float> direction, const float* scale = nullptr) {
    // Four floats: x, y, z and the roll in radians. The direction need not have length 1: (1, 2,
    // 2) comes back as a first column of (1/3, 2/3, 2/3).
    const uint32_t d = Put(direction);
    // Filled with -9 so that a word the routine does not write shows up as a wrong value and not
    // as a plausible 0.
    const uint32_t out = Put({-9, -9, -9, -9, -9, -9, -9, -9, -9, -9, -9, -9});
    const uint32_t s = scale ? Put({scale[0], scale[1], scale[2]}) : 0;
    const uint32_t t = Put({7, 8, 9});
    CallCdecl(sub_0006DFF0, {t, 0}, {.ecx = d, .esi = out, .edi = s});
    return Get(out, 12);
  }
  // The sine-table pair the roll turns by.
  std::pair<float, float> Roll(float roll) const {
    // Table units per radian, 65536 to the full turn, rounded to a float before it is widened
    // again.
    const double units = static_cast<float>(65536 / (2 * std::numbers::pi));
    const int32_t a = static_cast<int32_t>(x87().r(roll * units));
    // The angle goes in negated, and unsigned so that it wraps. A roll of 0.5 gives a = 5215,
    // whose negative has the low half 0xEBA1; adding 2 and masking rounds that to the nearest
    // 4-byte entry, 0xEBA0. The cosine is read a quarter turn (0x4000) further on, at 0x2BA0 after
    // the wrap.
    const uint32_t back = 0u - static_cast<uint32_t>(a);
    const uint32_t table = guest::Read32(0x9C1258);
    return {guest::ReadF32(table + ((back + 2) & 0xFFFC)),
            guest::ReadF32(table + ((back + 0x4002) & 0xFFFC))};
  }
};

// With y and z both 0, the divisor d of the general formula further down would be 0, so this
// direction lies outside that formula.
TEST_P(Pose, DirectionAlongMinusXTurnsOnlyByTheRoll) {
  const std::vector<float> minus = Build({-3, 0, 0, 0.5f});
  const std::vector<float> plus = Build({1, 0, 0, 0.5f});
  const auto [s, c] = Roll(0.5f);
  EXPECT_EQ(minus[0], -1.0f);
  EXPECT_EQ(minus[1], 0.0f);
  EXPECT_EQ(minus[2], 0.0f);
  EXPECT_EQ(minus[5], c);
  EXPECT_EQ(minus[6], -s);
  EXPECT_EQ(minus[9], s);
  EXPECT_EQ(minus[10], c);
  // The lower right block does not depend on the sign of x.
  for (int w : {5, 6, 9, 10}) EXPECT_EQ(minus[w], plus[w]) << w;
  EXPECT_EQ(minus[3], 7.0f);
  EXPECT_EQ(minus[7], 8.0f);
  EXPECT_EQ(minus[11], 9.0f);
}

TEST_P(Pose, GeneralDirectionGolden) {
  // The comparisons are exact, so the steps, their order and their roundings must match the
  // guest's. For (1, 2, 2), q is 1/3, the unit vector is (1/3, 2/3, 2/3), d is 8/9 and k is (2/3)
  // / (8/9) = 3/4.
  const X87 f = x87();
  const double q = f.r(1.0 / f.r(std::sqrt(f.r(f.r(f.r(1.0 * 1) + f.r(2.0 * 2)) + f.r(2.0 * 2)))));
  const float nx = static_cast<float>(1 * q), ny = static_cast<float>(2 * q),
              nz = static_cast<float>(2 * q);
  const double d = f.r(f.r(double{ny} * ny) + f.r(double{nz} * nz));
  const double k = f.r(f.r(1.0 - nx) / d);
  const std::vector<float> m = Build({1, 2, 2, 0});
  EXPECT_EQ(m[0], nx);
  EXPECT_EQ(m[4], ny);
  EXPECT_EQ(m[8], nz);
  EXPECT_EQ(m[1], -ny);
  EXPECT_EQ(m[2], -nz);
  // 1/3 + 3/4 x 4/9 = 2/3, while words 6 and 9 come to -1/3. Regrouping the products can change
  // the last bit in single mode.
  EXPECT_EQ(m[5], static_cast<float>(f.r(nx + f.r(f.r(k * nz) * nz))));
  EXPECT_EQ(m[6], static_cast<float>(-f.r(f.r(k * ny) * nz)));
  EXPECT_EQ(m[9], static_cast<float>(-f.r(f.r(k * nz) * ny)));
  EXPECT_EQ(m[10], static_cast<float>(f.r(nx + f.r(f.r(k * ny) * ny))));

  // A roll turns about the direction: the first column stays, the others
  // stay orthonormal.
  const std::vector<float> rolled = Build({1, 2, 2, 1.0f});
  EXPECT_EQ(rolled[0], nx);
  EXPECT_NE(rolled[1], m[1]);
  // Dot product of columns 1 and 2, taken down the rows; it needs a tolerance because the stored
  // words are rounded.
  const double dot = double{rolled[1]} * rolled[2] + double{rolled[5]} * rolled[6] +
                     double{rolled[9]} * rolled[10];
  EXPECT_NEAR(dot, 0.0, 1e-6);
}

TEST_P(Pose, ScaleMultipliesEachColumn) {
  const float scale[3] = {2, 3, 4};
  const std::vector<float> plain = Build({1, 2, 2, 0.3f});
  const std::vector<float> scaled = Build({1, 2, 2, 0.3f}, scale);
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      // The expected value starts from the stored, already rounded words of the unscaled build:
      // words 0, 4 and 8 times 2, the next column times 3, the third times 4.
      EXPECT_EQ(scaled[4 * row + col], static_cast<float>(plain[4 * row + col] * scale[col]))
          << row << col;
    }
  }
}

// Node 1 (A, under R) with a pose of its own; R's world matrix current.
class Transform : public Pose {
 protected:
  void SetUp() override {
    Pose::SetUp();
    StandardResource();
    inst_ = Create();
    r_ = SceneOf(inst_, 0);
    a_ = SceneOf(inst_, 1);
    node_ = Node(inst_, 1);
    // A quarter turn about z and a move: a point (x, y, z) under R lands at (4 - y, x + 5, z + 6).
    SetWorld(r_, {0, -1, 0, 4, 1, 0, 0, 5, 0, 0, 1, 6});
    // Writes the whole word, so no dirty bit is left on R.
    guest::Write32(r_ + scene::kFlags, kSceneAttached);
    guest::Write32(r_ + scene::kWorldScale, 0);  // no scale for the children to follow
    WriteFloats(node_ + kModelNodePosition, {1, 2, 3});
    WriteFloats(node_ + kModelNodeAngles, {0.1f, 0.2f, 0.3f});
  }
  // Uses the guest's own routines under the current control word, so tests can demand equal words
  // and not just near ones. With a parent of 0 the local matrix is returned; otherwise the product
  // parent x local is written over it.
  std::vector<float> Euler(uint32_t scale, uint32_t angles, uint32_t translation, uint32_t parent) {
    const uint32_t out = Alloc(48);
    CallCdecl(sub_0001BB90, {out, scale, angles, translation, 0});
    if (parent != 0) CallCdecl(sub_00032870, {parent, out, out});
    return Get(out, 12);
  }
  static void SetFields(uint32_t s, std::initializer_list<float> angles,
                        std::initializer_list<float> scale, std::initializer_list<float> at) {
    WriteFloats(s + scene::kRotation, angles);
    WriteFloats(s + scene::kScale, scale);
    WriteFloats(s + scene::kTranslation, at);
  }
  uint32_t inst_ = 0, r_ = 0, a_ = 0, node_ = 0;
};

// The model node's position and angles are copied to the scene node, and the world matrix is the
// parent's times that pose. The root-fresh bit set beforehand must be gone afterwards.
TEST_P(Transform, GivenAnglesGoIntoTheSceneNode) {
  guest::Write32(node_ + kModelNodeFlags, kNodeEuler | kNodeRootFresh);
  CallCdecl(sub_0006E2B0, {a_});
  EXPECT_EQ(Get(a_ + scene::kTranslation, 3), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(Get(a_ + scene::kRotation, 3), (std::vector<float>{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(Get(a_ + scene::kWorld, 12), Euler(node_ + kModelNodeScale, node_ + kModelNodeAngles,
                                               node_ + kModelNodePosition, r_ + scene::kWorld));
  EXPECT_EQ(Field(node_, kModelNodeFlags), kNodeEuler);
}

// Under hold the matrix is built from the scene node's own fields, and the model node's (1, 2, 3)
// and angles have no part in it.
TEST_P(Transform, AHeldNodeKeepsItsSceneNodesFields) {
  guest::Write32(node_ + kModelNodeFlags, kNodeHold);
  SetFields(a_, {0.5f, 0, 0}, {2, 2, 2}, {9, 9, 9});
  const std::vector<float> fields = Get(a_ + scene::kRotation, 10);
  CallCdecl(sub_0006E2B0, {a_});
  EXPECT_EQ(Get(a_ + scene::kRotation, 10), fields);
  EXPECT_EQ(Get(a_ + scene::kWorld, 12), Euler(a_ + scene::kScale, a_ + scene::kRotation,
                                               a_ + scene::kTranslation, r_ + scene::kWorld));

  // With a value node holding X, the translation is placed through X.
  const uint32_t x = NewNode(0, 0);
  SetWorld(x, {1, 0, 0, 100, 0, 1, 0, 200, 0, 0, 1, 300});
  const uint32_t value_node = Alloc(32);
  guest::Write32(value_node + scene::kValueNodeHeld, x);
  guest::Write32(a_ + scene::kValueNode, value_node);
  CallCdecl(sub_0006E2B0, {a_});
  const std::vector<float> w = Get(a_ + scene::kWorld, 12);
  // R's matrix is out of the product now: (9, 9, 9) goes through X alone, where R would have
  // turned x to 4 - 9 = -5.
  EXPECT_EQ(w[3], 109.0f);
  EXPECT_EQ(w[7], 209.0f);
  EXPECT_EQ(w[11], 309.0f);
  guest::Write32(a_ + scene::kValueNode, 0);
}

TEST_P(Transform, TheBindAppliesOnlyWithoutHold) {
  const uint32_t bind = node_ + kModelNodeBind;
  WriteFloats(bind, {1, 0, 0, 0, 0, 1, 0, 50, 0, 0, 1, 0});
  guest::Write32(node_ + kModelNodeFlags, kNodeEuler | kNodeBind);
  CallCdecl(sub_0006E2B0, {a_});
  const std::vector<float> with_bind = Get(a_ + scene::kWorld, 12);
  const std::vector<float> plain =
      Euler(node_ + kModelNodeScale, node_ + kModelNodeAngles, node_ + kModelNodePosition, 0);
  // World = parent x bind x local: the bind's +50 in y, turned by R's matrix to -x.
  EXPECT_EQ(with_bind[3], static_cast<float>(4 - (plain[7] + 50)));

  // The bind flag is still on, but hold leaves the bind out: x comes to 4 - 2 = 2.
  guest::Write32(node_ + kModelNodeFlags, kNodeHold | kNodeBind);
  SetFields(a_, {0.1f, 0.2f, 0.3f}, {1, 1, 1}, {1, 2, 3});
  CallCdecl(sub_0006E2B0, {a_});
  EXPECT_EQ(Get(a_ + scene::kWorld, 12), Euler(a_ + scene::kScale, a_ + scene::kRotation,
                                               a_ + scene::kTranslation, r_ + scene::kWorld));
}

TEST_P(Transform, TheRootIsOffsetTimesPoseTimesTheParentMatrix) {
  const uint32_t root = Node(inst_, 0);
  guest::Write32(root + kModelNodeFlags, kNodeRoot | kNodeEuler);
  WriteFloats(root + kModelNodeAngles, {0, 0.4f, 0});
  WriteFloats(root + kModelNodePosition, {1, 1, 1});
  // Maps (x, y, z) to (z + 10, y + 20, 30 - x), so the pose's position (1, 1, 1) lands at (11, 21,
  // 29).
  WriteFloats(inst_ + kInstanceOffset, {0, 0, 1, 10, 0, 1, 0, 20, -1, 0, 0, 30});
  CallCdecl(sub_0006E2B0, {r_});
  const std::vector<float> pose =
      Euler(root + kModelNodeScale, root + kModelNodeAngles, root + kModelNodePosition, 0);
  EXPECT_EQ(Get(inst_ + kInstancePose, 12), pose);
  const uint32_t expected = Alloc(48);
  CallCdecl(sub_00032870, {inst_ + kInstanceOffset, inst_ + kInstancePose, expected});
  EXPECT_EQ(Get(r_ + scene::kWorld, 12), Get(expected, 12));

  // Given to the instance by address and multiplied in from the left, which doubles the position
  // to (22, 42, 58).
  const uint32_t parent = Put({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0});
  guest::Write32(inst_ + kInstanceParentMatrix, parent);
  CallCdecl(sub_0006E2B0, {r_});
  CallCdecl(sub_00032870, {parent, expected, expected});
  EXPECT_EQ(Get(r_ + scene::kWorld, 12), Get(expected, 12));
}

class PlainNodes : public InstanceTest {};

// Once instances have taken over the class, a node that is not attached
// still gets the class's own transform.
TEST_F(PlainNodes, APlainNodeOfTheClassGetsTheClassesOwnTransform) {
  StandardResource();
  Create();
  const uint32_t parent = NewNode(0, 0);
  SetWorld(parent, {0, -1, 0, 4, 1, 0, 0, 5, 0, 0, 1, 6});
  uint32_t twins[2];
  for (uint32_t& n : twins) {
    n = NewNode(parent, scene::kDirty);
    WriteFloats(n + scene::kRotation, {0.3f, -0.2f, 0.1f, 2, 3, 0.5f, 7, 8, 9});
  }
  // The twins have equal fields and one parent, and neither carries kSceneAttached, so both
  // routines must give the same words.
  CallCdecl(sub_0006E2B0, {twins[0]});
  CallCdecl(sub_00018D30, {twins[1]});
  EXPECT_EQ(Get(twins[0] + scene::kWorld, 12), Get(twins[1] + scene::kWorld, 12));
}

INSTANTIATE_TEST_SUITE_P(Precision, Pose, testing::Values(kSinglePrecision, kDoublePrecision));
// Transform inherits the parameter type from Pose but not its values; without a line of its own
// its tests would have nothing to run with.
INSTANTIATE_TEST_SUITE_P(Precision, Transform, testing::Values(kSinglePrecision, kDoublePrecision));

}  // namespace
}  // namespace model_test
