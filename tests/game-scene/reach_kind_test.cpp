// The aim and reach kind through NodeTransform: a limb of an aim node, its
// hinge child and a target child whose goal record references a goal node,
// all on the real transforms, hinge kind and controller step.
#include <cmath>
#include <vector>

#include "game/scene/node_controllers.h"
#include "tests/game-scene/scene_fixture.h"

namespace scene_test {
namespace {

using testing::FloatNear;
using testing::Pointwise;

using V = std::vector<float>;

constexpr float kH = 0.66143782f;  // sqrt(1 - 0.75²): the elbow's height for L1 = L2 = 1, d = 1.5

// A test calls Build, adjusts fields of the nodes it made, then calls Rebuild and reads world
// matrices. Build can run several times in one test: the members then refer to the newest limb,
// while made_ keeps the nodes of all of them.
class Reach : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // These must follow the base SetUp, which writes 0 to the first of the three addresses.
    WriteFloats(0x13FDA8, {1e-20f});  // K2
    WriteFloats(0x140AB0, {1e-6f});   // K3
    WriteFloats(0x140AAC, {0.25f});   // K4
    // The limit cases of the controller step, in its order.
    const uint32_t limits[] = {0x1DCCD, 0x1DCE9, 0x1DD05, 0x1DD21, 0x1DD36,
                               0x1DD4B, 0x1DD60, 0x1DD75, 0x1DD8A, 0x1DD99};
    // The table has twelve entries but there are ten cases, so entries 10 and 11 repeat the first
    // two.
    for (uint32_t i = 0; i < 12; ++i) WriteTable(0x1DDD0 + 4 * i, {limits[i % 10]});
  }
  void TearDown() override {
    // Each lock that a rebuild takes on a node must have been given back by the end. This runs
    // before the base TearDown because the counts lie in guest memory.
    for (const uint32_t n : made_) EXPECT_EQ(guest::Read16(n + kLocks), 0) << Hex(n);
    SceneTest::TearDown();
  }

  // Nodes start dirty so that the first rebuild composes their world, and they are remembered for
  // the lock check.
  uint32_t Make(uint32_t parent, uint32_t flags) {
    made_.push_back(NewNode(parent, flags | kDirty));
    return made_.back();
  }
  // Without a parent, the translation is also the world position once the node is rebuilt.
  uint32_t Point(V p) {
    const uint32_t n = Make(0, 0);
    WriteFloats(n + kTranslation, {p[0], p[1], p[2]});
    return n;
  }
  // In a bone record the first data word is the length, the second holds the twist as float bits,
  // and bit 4 of the id is the mirror bit.
  uint32_t Bone(uint32_t next, float length, float twist = 0, bool mirrored = false) {
    const uint32_t r =
        Controller(next, kControllerKind4, mirrored ? 4 : 0, length, guest::F(twist));
    return r;
  }
  // The node's address is stored after the record is made, because Controller takes that word as a
  // float and would convert the number. Id 1 refers to a goal and id 3 to a pole.
  uint32_t Reference(uint32_t next, uint32_t id, uint32_t node) {
    const uint32_t r = Controller(next, kControllerKind1, id);
    guest::Write32(r + 8, node);
    return r;
  }

  // Shoulder (the parent's origin) at (1, 0, 0). lower = 0: no hinge child.
  struct Options {
    float lower = 1;
    uint32_t pole = 0;
    float twist = 0;
    bool mirrored = false;
    // Clearing one of these leaves out the length record only; the node itself is still made.
    bool upper_record = true, lower_record = true;
    uint32_t extra = 0;  // more records of the aim node's chain
  };
  void Build(float upper, V goal, const Options& o) {
    shoulder_ = Make(0, 0);
    // The shoulder is off the origin so that a result which forgot the parent's position would
    // differ.
    WriteFloats(shoulder_ + kTranslation, {1, 0, 0});
    node_ = Make(shoulder_, kAimKind);
    // The aim node's chain runs bone, pole, extra records, with the absent ones skipped.
    const uint32_t chain = o.pole != 0 ? Reference(o.extra, 3, o.pole) : o.extra;
    guest::Write32(node_ + kControllers, o.upper_record ? Bone(chain, upper, o.twist) : chain);
    // The target hangs under the last bone: the hinge child if there is one, otherwise the aim
    // node.
    uint32_t owner = node_;
    hinge_ = 0;
    if (o.lower > 0) {
      hinge_ = owner = Make(node_, kHingeKind);
      if (o.lower_record) guest::Write32(hinge_ + kControllers, Bone(0, o.lower, 0, o.mirrored));
    }
    goal_ = Point(goal);
    target_ = Make(owner, kOffsetKind);
    guest::Write32(target_ + kControllers, Reference(0, 1, goal_));
    // A marker: a solved limb replaces it with the goal's position, and it stays 7 where no
    // solution ran.
    WriteFloats(target_ + kTranslation, {7, 7, 7});
  }
  // Rebuilding starts at the lowest bone and brings the ancestors up to date with it, so the aim
  // node can be read afterwards too.
  void Rebuild() { CallCdecl(sub_0001DE10, {hinge_ != 0 ? hinge_ : node_}); }

  // Rows are 16 bytes apart. Columns 0 to 2 are the axes, scale included, and column 3 is the
  // position.
  static V Column(uint32_t node, int c) {
    return {guest::ReadF32(node + kWorld + 4 * c), guest::ReadF32(node + kWorld + 16 + 4 * c),
            guest::ReadF32(node + kWorld + 32 + 4 * c)};
  }
  static float Distance(const V& a, const V& b) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
  }
  // Meaningful only when Build made a hinge child, since it reads the hinge's world position.
  V Elbow() const { return Column(hinge_, 3); }

  std::vector<uint32_t> made_;
  uint32_t shoulder_ = 0, node_ = 0, hinge_ = 0, target_ = 0, goal_ = 0;
};

TEST_F(Reach, WithoutAHingeChildTheXAxisPointsAtTheGoal) {
  Build(1, {1, 3, 4}, {.lower = 0});
  WriteFloats(node_ + kScale, {2, 2, 2});
  Rebuild();
  // From the shoulder the goal lies at (0, 3, 4), five units away. The direction (0, 0.6, 0.8)
  // times the scale of 2 gives (0, 1.2, 1.6).
  EXPECT_THAT(Column(node_, 0), Pointwise(FloatNear(1e-5f), V{0, 1.2f, 1.6f}));
  EXPECT_THAT(Column(node_, 3), Pointwise(FloatNear(1e-6f), V{1, 0, 0}));
  // The goal was written into the target's translation.
  EXPECT_THAT(Get(target_ + kTranslation, 3), Pointwise(FloatNear(1e-6f), V{1, 3, 4}));
}

TEST_F(Reach, OutOfReachBothBonesPointAtTheGoal) {
  // The goal is 4 away and the bones reach 1 + 1, so the limb is stretched straight with the elbow
  // one unit along Z.
  Build(1, {1, 0, 4}, {});
  Rebuild();
  EXPECT_THAT(Column(node_, 0), Pointwise(FloatNear(1e-5f), V{0, 0, 1}));
  EXPECT_THAT(Elbow(), Pointwise(FloatNear(1e-5f), V{1, 0, 1}));
  EXPECT_THAT(Column(hinge_, 0), Pointwise(FloatNear(1e-5f), V{0, 0, 1}));
}

TEST_F(Reach, WithinReachTheBonesMeetAtTheElbowAndEndAtTheGoal) {
  struct Case {
    const char* name;
    float upper, lower;
    V goal;
    bool pole;
  };
  // The elbow's foot on the line to the goal is at (L1² + d² - L2²) / 2d. That is 0.75 for the
  // even limb, about 1.76 and so past the goal at 0.6 for the folded one, and -0.25, behind the
  // shoulder, for the third.
  for (const Case& c :
       {Case{"even", 1, 1, {1, 0, 1.5f}, true}, Case{"folded", 2, 1.5f, {1, 0, 0.6f}, true},
        Case{"foot behind the shoulder", 1, 2, {1, 0, 1.5f}, true},
        Case{"bent about the node's Z axis", 1, 1, {2.5f, 0, 0}, false}}) {
    SCOPED_TRACE(c.name);
    const uint32_t pole = c.pole ? Point({1, 5, 0.5f}) : 0;
    Build(c.upper, c.goal, {.lower = c.lower, .pole = pole});
    Rebuild();
    const V elbow = Elbow(), shoulder{1, 0, 0};
    EXPECT_NEAR(Distance(elbow, shoulder), c.upper, 1e-5);
    EXPECT_NEAR(Distance(elbow, c.goal), c.lower, 1e-5);
    // The two lengths alone allow a full circle of elbows around the line to the goal; the sign of
    // Y fixes the side.
    EXPECT_GT(elbow[1], 0.1f) << "bends towards the pole";
    const float d = Distance(elbow, c.goal);
    EXPECT_THAT(Column(hinge_, 0), Pointwise(FloatNear(1e-5f), V{(c.goal[0] - elbow[0]) / d,
                                                                 (c.goal[1] - elbow[1]) / d,
                                                                 (c.goal[2] - elbow[2]) / d}));
    // The node's axes stay orthonormal.
    const V x = Column(node_, 0), y = Column(node_, 1), z = Column(node_, 2);
    EXPECT_NEAR(x[0] * z[0] + x[1] * z[1] + x[2] * z[2], 0, 1e-6);
    EXPECT_NEAR(y[0] * z[0] + y[1] * z[1] + y[2] * z[2], 0, 1e-6);
    EXPECT_NEAR(Distance(z, {0, 0, 0}), 1, 1e-6);
  }
}

TEST_F(Reach, ThePoleTheTwistAndTheMirrorBitChooseTheSide) {
  WriteFloats(0x13FC68, {1e-3f});  // K0: a twist of exactly this is none
  struct Case {
    float twist;
    bool mirrored;
    V elbow;
  };
  // The limb runs along Z with its foot at 0.75 and the pole on the +Y side. The mirror bit flips
  // the elbow to -Y, and a quarter turn of twist carries it from +Y to -X.
  for (const Case& c : {Case{1e-3f, false, {1, kH, 0.75f}}, Case{1e-3f, true, {1, -kH, 0.75f}},
                        Case{static_cast<float>(std::numbers::pi / 2), false, {1 - kH, 0, 0.75f}},
                        Case{2e-3f, false, {1 - kH * 2e-3f, kH, 0.75f}}}) {
    SCOPED_TRACE(c.twist);
    Build(1, {1, 0, 1.5f}, {.pole = Point({1, 5, 0.5f}), .twist = c.twist, .mirrored = c.mirrored});
    Rebuild();
    // Had the twist of 1e-3 been applied, X would move by about 6.6e-4, far more than this
    // tolerance.
    EXPECT_THAT(Elbow(), Pointwise(FloatNear(2e-6f), c.elbow));
  }
}

TEST_F(Reach, AGoalOnTheShoulderKeepsTheNodesAxes) {
  for (const bool mirrored : {false, true}) {
    Build(1, {1, 0, 0}, {.mirrored = mirrored});
    // A quarter turn about Z tells the node's own axes from the identity: X becomes (0, 1, 0) and
    // Y becomes (-1, 0, 0).
    WriteFloats(node_ + kRotation, {0, 0, static_cast<float>(std::numbers::pi / 2)});
    Rebuild();
    // The mirror bit negates X and Y together and leaves Z, so the axes stay right-handed.
    const float s = mirrored ? -1.0f : 1.0f;
    EXPECT_THAT(Column(node_, 0), Pointwise(FloatNear(1e-6f), V{0, s, 0}));
    EXPECT_THAT(Column(node_, 1), Pointwise(FloatNear(1e-6f), V{-s, 0, 0}));
    EXPECT_THAT(Column(node_, 2), Pointwise(FloatNear(1e-6f), V{0, 0, 1}));
    // f = 0 and h = L1: the elbow stands a bone's length along that axis.
    EXPECT_THAT(Elbow(), Pointwise(FloatNear(1e-6f), V{1, s, 0}));
  }
}

TEST_F(Reach, MissingRecordsLeaveThePlainComposition) {
  struct Case {
    const char* name;
    Options options;
  };
  for (const Case& c : {Case{"no bone of its own", {.upper_record = false}},
                        Case{"no bone for the hinge child", {.lower_record = false}}}) {
    SCOPED_TRACE(c.name);
    Build(1, {1, 0, 1.5f}, c.options);
    // Plain composition adds this to the shoulder's (1, 0, 0), which gives the position (1, 2, 0)
    // expected below.
    WriteFloats(node_ + kTranslation, {0, 2, 0});
    Rebuild();
    EXPECT_THAT(Get(node_ + kWorld, 12),
                Pointwise(FloatNear(1e-6f), V{1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 0}));
    // The marker from Build is intact, so the goal was not copied into the target either.
    EXPECT_THAT(Get(target_ + kTranslation, 3), Pointwise(FloatNear(0), V{7, 7, 7}));
  }
  // No target: the search finds no offset child carrying a goal record.
  Build(1, {1, 0, 1.5f}, {.lower = 0});
  guest::Write32(target_ + kControllers, 0);
  WriteFloats(node_ + kTranslation, {0, 2, 0});
  Rebuild();
  EXPECT_THAT(Column(node_, 3), Pointwise(FloatNear(1e-6f), V{1, 2, 0}));
}

TEST_F(Reach, APoleRecordSuppressesTheControllerStep) {
  for (const bool pole : {false, true}) {
    // A lower limit on rotation x that the controller step would apply.
    const uint32_t limit = Controller(0, kControllerKind2, 1, 0.5f);
    // The rotation of 0.2 lies below the limit of 0.5. Without a pole the controller step raises
    // it to 0.5; with one the field keeps 0.2.
    Build(1, {1, 0, 1.5f}, {.pole = pole ? Point({1, 5, 0}) : 0, .extra = limit});
    WriteFloats(node_ + kRotation, {0.2f, 0, 0});
    Rebuild();
    EXPECT_EQ(guest::ReadF32(node_ + kRotation), pole ? 0.2f : 0.5f);
  }
}

TEST_F(Reach, TheSecondEntryRunsTheSameBody) {
  Build(1, {1, 0, 4}, {.lower = 0});
  CallCdecl(sub_0001DE10, {node_});
  // The nines wipe out the first rebuild's result, so the axis read below must come from the
  // second entry, which takes its node in edi and not on the stack.
  WriteFloats(node_ + kWorld, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
  CallCdecl(sub_00018799, {}, {.edi = node_});
  EXPECT_THAT(Column(node_, 0), Pointwise(FloatNear(1e-5f), V{0, 0, 1}));
}

}  // namespace
}  // namespace scene_test
