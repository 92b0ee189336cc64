// Root placement and heading, pose copy, the carry-over of the root's move,
// and the refresh passes.
#include <cmath>

#include "game/scene/scene_node.h"
#include "tests/game-model/instance_fixture.h"

// Moves, turns, places and rebuilds the root of a model instance, then copies and refreshes
// instances. In Placement the root's world matrix is the instance's offset times the root's pose,
// so a pose at (0, 5, 0) and an offset at (1, 2, 3) put the root at (1, 7, 3). The Refresh tests
// set flags or matrices by hand, run a pass and check which nodes it touched. Placement runs in
// both FPU precisions, with the control word set after the base setup.
GUEST_DECLARE(00079AB0);

namespace model_test {
namespace {

using scene_test::kDoublePrecision;
using scene_test::kSinglePrecision;
using testing::ElementsAre;
namespace scene = game::scene;

constexpr uint32_t kQuarterTurn = 0x4000;

class Placement : public InstanceTest, public testing::WithParamInterface<uint16_t> {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    ctx().fpu_control = GetParam();
    StandardResource();
    inst_ = Create();
    root_ = Node(inst_, 0);
    s_ = SceneOf(inst_, 0);
    guest::Write32(root_ + kModelNodeFlags, kNodeRoot | kNodeEuler);
    WriteFloats(root_ + kModelNodePosition, {0, 5, 0});
    WriteFloats(inst_ + kOffsetX, {1});
    WriteFloats(inst_ + kOffsetY, {2});
    WriteFloats(inst_ + kOffsetZ, {3});
  }
  // Overwrites the whole flag word, so no other instance flag survives this.
  void SetYaw(bool yaw) const { guest::Write32(inst_ + kInstanceFlags, yaw ? kYawAxes : 0); }
  std::vector<float> Offset() const {
    return {guest::ReadF32(inst_ + kOffsetX), guest::ReadF32(inst_ + kOffsetY),
            guest::ReadF32(inst_ + kOffsetZ)};
  }
  std::vector<float> WorldPosition() const {
    const uint32_t w = s_ + scene::kWorld;
    // Byte offsets of words 3, 7 and 11, the translation column.
    return {guest::ReadF32(w + 12), guest::ReadF32(w + 28), guest::ReadF32(w + 44)};
  }
  std::vector<float> Position() {
    const uint32_t out = Put({-1, -1, -1});
    EXPECT_EQ(CallCdecl(sub_0006EF30, {inst_, out}), out);
    return Get(out, 3);
  }
  uint32_t inst_ = 0, root_ = 0, s_ = 0;
};

TEST_P(Placement, MoveFollowsTheAxisConvention) {
  const uint32_t v = Put({1, 2, 3});
  SetYaw(true);
  CallCdecl(sub_0006EE60, {inst_, v});
  EXPECT_EQ(Offset(), (std::vector<float>{2, 4, 6}));
  // Offset (2, 4, 6) plus the pose's (0, 5, 0).
  EXPECT_EQ(WorldPosition(), (std::vector<float>{2, 9, 6}));
  EXPECT_EQ(Field(root_, kModelNodeFlags), kNodeRoot | kNodeEuler | kNodeRecomputed);
  SetYaw(false);
  CallCdecl(sub_0006EE60, {inst_, v});
  // Without yaw axes the vector is permuted. Bytes +168, +184 and +200 are the offset's x, y and
  // z, so x gains v.y (2 + 2), y gains v.z (4 + 3) and z gains v.x (6 + 1).
  EXPECT_EQ(Offset(), (std::vector<float>{4, 7, 7}));  // x to +200, y to +168, z to +184
}

TEST_P(Placement, SetOrientationKeepsTheRootWhereItWas) {
  SetYaw(true);
  WriteFloats(root_ + kModelNodePosition, {5, 0, 0});
  const std::vector<float> before = Position();
  // The turn swings the pose's (5, 0, 0) onto the z axis, so the offset's translation has to make
  // up the difference for the root to stay at (1 + 5, 2, 3) = (6, 2, 3).
  CallCdecl(sub_0006EA90, {inst_, kQuarterTurn});
  const std::vector<float> after = WorldPosition();
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(after[i], before[i], 1e-5) << i;
  // About y: rows (c, 0, s), (0, 1, 0), (-s, 0, c).
  EXPECT_NEAR(guest::ReadF32(inst_ + kInstanceOffset), 0, 1e-6);
  // The absolute value leaves the sense of the turn open.
  EXPECT_NEAR(std::fabs(guest::ReadF32(inst_ + kInstanceOffset + 8)), 1, 1e-6);
  EXPECT_EQ(guest::ReadF32(inst_ + kInstanceOffset + 20), 1.0f);

  // The turn composes with what is there: a second quarter makes a half.
  CallCdecl(sub_0006EC50, {inst_, kQuarterTurn});
  // The cosine of a half turn; had the second call replaced the first turn, this word would be
  // near 0.
  EXPECT_NEAR(guest::ReadF32(inst_ + kInstanceOffset), -1, 1e-6);
  const std::vector<float> turned = WorldPosition();
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(turned[i], before[i], 1e-5) << i;
}

TEST_P(Placement, WithoutYawTheCorrectionLandsOnThePermutedWords) {
  SetYaw(false);
  CallCdecl(sub_0006EA90, {inst_, kQuarterTurn});
  // The pose (0, 5, 0) turned a quarter about x leaves (0, 0, +-5); the
  // correction d = (0, 5, -+5) goes to +200, +168, +184.
  const std::vector<float> o = Offset();
  EXPECT_NEAR(o[0], 1 + 5, 1e-5);
  EXPECT_NEAR(std::fabs(o[1] - 2), 5, 1e-5);
  EXPECT_EQ(o[2], 3.0f);
}

TEST_P(Placement, PlaceAndPosition) {
  SetYaw(true);
  const uint32_t p = Put({10, 20, 30});
  CallCdecl(sub_0006F120, {inst_, p});
  EXPECT_EQ(WorldPosition(), (std::vector<float>{10, 20, 30}));
  EXPECT_EQ(Position(), (std::vector<float>{10, 20, 30}));
  // A fresh root is read as it stands.
  SetWorld(s_, {1, 0, 0, 7, 0, 1, 0, 8, 0, 0, 1, 9});
  EXPECT_EQ(Position(), (std::vector<float>{7, 8, 9}));
  // Without the fresh bit the hand-written (7, 8, 9) is dropped and the position rebuilt, which
  // shows that placing the root changed stored state and not just its world matrix.
  guest::Write32(root_ + kModelNodeFlags, kNodeRoot | kNodeEuler);
  EXPECT_EQ(Position(), (std::vector<float>{10, 20, 30}));
}

TEST_P(Placement, HeadingReadsWorldWordsTenAndTwo) {
  // Marked fresh so that the matrix written next is read as it stands. Its word 10 (0.8) is the
  // first argument of the expected call and word 2 (0.6) the second.
  guest::Write32(root_ + kModelNodeFlags, kNodeRoot | kNodeRootFresh);
  SetWorld(s_, {0, 0, 0.6f, 0, 0, 1, 0, 0, 0, 0, 0.8f, 0});
  EXPECT_EQ(CallCdecl(sub_0006EF00, {inst_}),
            CallCdecl(sub_00079AB0, {guest::F(0.8f), guest::F(0.6f)}));
}

TEST_P(Placement, RecomputeBuildsOffsetTimesPose) {
  // A second argument of 0 builds the pose from the node's fields: (1, 2, 3) + (0, 5, 0) = (1, 7,
  // 3).
  CallCdecl(sub_0006EA00, {inst_, 0});
  EXPECT_EQ(WorldPosition(), (std::vector<float>{1, 7, 3}));
  EXPECT_EQ(Field(root_, kModelNodeFlags) & kNodeRecomputed, kNodeRecomputed);
  // Keeping the pose ignores a new position.
  WriteFloats(root_ + kModelNodePosition, {0, 0, 0});
  // A second argument of 1 reuses the stored pose; a rebuilt one would give (1, 2, 3).
  CallCdecl(sub_0006EA00, {inst_, 1});
  EXPECT_EQ(WorldPosition(), (std::vector<float>{1, 7, 3}));
}

INSTANTIATE_TEST_SUITE_P(Precision, Placement, testing::Values(kSinglePrecision, kDoublePrecision));

class Refresh : public InstanceTest {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    StandardResource();
    inst_ = Create();
  }
  uint32_t inst_ = 0;
};

TEST_F(Refresh, PoseCopyTakesMatricesAndTheFirstNodesPoses) {
  const uint32_t src = Create();
  // Diagonals of 2, 3 and 4 tell the three matrices apart should a copy land in the wrong place.
  WriteFloats(src + kInstanceMatrix, {2, 0, 0, 1, 0, 2, 0, 1, 0, 0, 2, 1});
  WriteFloats(src + kInstanceOffset, {3, 0, 0, 1, 0, 3, 0, 1, 0, 0, 3, 1});
  WriteFloats(src + kInstancePose, {4, 0, 0, 1, 0, 4, 0, 1, 0, 0, 4, 1});
  for (uint32_t i = 0; i < 2; ++i) {
    const uint32_t n = Node(src, i);
    // Sixteen words, from byte 4 to byte 64, with i added so that the nodes differ: node 0 begins
    // 4, 8, 12 and node 1 begins 5, 9, 13.
    for (uint32_t w = 4; w < 68; w += 4) guest::WriteF32(n + w, static_cast<float>(w + i));
    SetWorld(SceneOf(src, i), {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, static_cast<float>(i)});
  }
  const std::vector<float> pose_before = Get(Node(inst_, 0) + 4, 16);
  // A count of 0 copies the three instance matrices and leaves the node poses alone.
  CallCdecl(sub_0006EF70, {inst_, src, 0});
  for (uint32_t m : {kInstanceMatrix, kInstanceOffset, kInstancePose}) {
    EXPECT_EQ(Get(inst_ + m, 12), Get(src + m, 12)) << m;
  }
  EXPECT_EQ(Get(Node(inst_, 0) + 4, 16), pose_before);

  CallCdecl(sub_0006EF70, {inst_, src, 2});
  for (uint32_t i = 0; i < 2; ++i) {
    const std::vector<float> to = Get(Node(inst_, i) + 4, 16), from = Get(Node(src, i) + 4, 16);
    for (int w = 0; w < 16; ++w) {
      // Word 11 is not in this list and is copied like the rest. pose_before comes from node 0 but
      // serves both nodes, so the check relies on a new instance giving both the same values in
      // these words.
      if (w == 3 || w == 7 || w == 15) {
        EXPECT_EQ(to[w], pose_before[w]) << i << " word " << w;  // fourth words stay
      } else {
        EXPECT_EQ(to[w], from[w]) << i << " word " << w;
      }
    }
    EXPECT_EQ(Get(SceneOf(inst_, i) + scene::kWorld, 12), Get(SceneOf(src, i) + scene::kWorld, 12));
  }
}

// The root's SceneNode is A (pre-order 1): R before it stays, A1 and B move.
TEST_F(Refresh, CarryOverMovesOnlyNodesAfterTheRoot) {
  Resource("a-rooted", {TreeTemplate()}, {{Map({1, 0}), Map({})}});
  const uint32_t inst = Create("a-rooted");
  const uint32_t r = Field(inst, kInstanceRoot), a = SceneOf(inst, 0);
  const uint32_t a1 = Field(a, scene::kFirstChild), b = Field(a, scene::kNext);
  for (uint32_t n : {r, a, a1, b}) SetWorld(n, {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1});
  SetWorld(a, {1, 0, 0, 4, 0, 1, 0, 6, 0, 0, 1, 8});
  // The root's earlier matrix. It now stands at (4, 6, 8) against (3, 4, 5), a move of (1, 2, 3),
  // so nodes at (1, 1, 1) go to (2, 3, 4). B is the root's sibling, not its child, and moves too.
  WriteFloats(inst + kInstanceRootMatrix, {1, 0, 0, 3, 0, 1, 0, 4, 0, 0, 1, 5});
  CallCdecl(sub_0006F080, {inst});
  EXPECT_EQ(guest::ReadF32(r + scene::kWorld + 12), 1.0f);
  for (uint32_t n : {a1, b}) {
    const std::vector<float> w = Get(n + scene::kWorld, 12);
    EXPECT_EQ(w[3], 2.0f);
    EXPECT_EQ(w[7], 3.0f);
    EXPECT_EQ(w[11], 4.0f);
  }
  EXPECT_EQ(guest::ReadF32(a + scene::kWorld + 12), 4.0f);
  // The saved matrix catches up with the root, so the same move is not carried over twice.
  EXPECT_EQ(Get(inst + kInstanceRootMatrix, 12), Get(a + scene::kWorld, 12));
}

TEST_F(Refresh, PoseChangePassLeavesHeldNodesFlaggedAndClean) {
  guest::Write32(Node(inst_, 0) + kModelNodeFlags, kNodeRoot);  // the root's bits would mark all
  // Clears the pending state first; otherwise finding A pending after the pass would prove
  // nothing.
  CallCdecl(sub_0006E9A0, {inst_});
  const uint32_t a = SceneOf(inst_, 1), b = SceneOf(inst_, 2);
  ASSERT_FALSE(scene::Pending(a));
  guest::Write32(Node(inst_, 1) + kModelNodeFlags, 0x40);
  guest::Write32(Node(inst_, 2) + kModelNodeFlags, 0x40 | kNodeHold);
  CallCdecl(sub_0006E820, {inst_, 0});
  EXPECT_EQ(Field(Node(inst_, 1), kModelNodeFlags), 0u);
  EXPECT_TRUE(scene::Pending(a));
  EXPECT_EQ(Field(Node(inst_, 2), kModelNodeFlags), 0x40u | kNodeHold);
  EXPECT_FALSE(scene::Pending(b));
}

TEST_F(Refresh, RefreshTransformsByWalkByNodeOrNotAtAll) {
  struct Case {
    uint32_t flags;
    bool rebuilt;
  };
  for (const Case c :
       {Case{kRefreshByWalk, true}, Case{kRefreshEachPending, true}, Case{0, false}}) {
    CallCdecl(sub_0006E9A0, {inst_});
    guest::Write32(inst_ + kInstanceFlags, c.flags);
    const uint32_t a = SceneOf(inst_, 1);
    // The x position is the case's own flag value, so a world matrix left over from an earlier
    // round cannot pass for a new one.
    WriteFloats(Node(inst_, 1) + kModelNodePosition, {static_cast<float>(c.flags), 0, 0});
    guest::Write32(Node(inst_, 1) + kModelNodeFlags, kNodeEuler | 0x40);
    // Spoils the saved root matrix. The refresh must restore it in each case, even with flags of
    // 0, where A itself stays pending.
    WriteFloats(inst_ + kInstanceRootMatrix, {-1});
    CallCdecl(sub_0006E900, {inst_});
    EXPECT_EQ(!scene::Pending(a), c.rebuilt) << c.flags;
    if (c.rebuilt) {
      EXPECT_EQ(guest::ReadF32(a + scene::kWorld + 12), static_cast<float>(c.flags));
    }
    EXPECT_EQ(Get(inst_ + kInstanceRootMatrix, 12), Get(SceneOf(inst_, 0) + scene::kWorld, 12));
  }
}

}  // namespace
}  // namespace model_test
