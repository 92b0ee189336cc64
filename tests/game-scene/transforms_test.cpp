// Lazy world matrices, counted by the builder calls they cost: marking,
// the setters, rebuilding parent first, world scale, and the offset and hinge
// kinds and the controller step.
#include "game/scene/controller_update.h"
#include "tests/game-scene/counting_builders.h"
#include "tests/game-scene/scene_fixture.h"
#include "tests/harness/stand_ins.h"

namespace scene_test {
namespace {

using testing::ElementsAre;
using testing::FloatNear;
using testing::Pointwise;

// Exercises the lazy rebuild of world matrices. A setter writes a local value and marks the node
// and its subtree pending; sub_0001DE10 later brings pending ancestors and then the node up to
// date and returns the address of the world matrix. BuilderCalls() tells a rebuild from a matrix
// left alone, so SetUp and some tests zero it before the steps they measure. Fields written
// straight into guest memory mark nothing, so such tests set flags or call a marking function
// themselves.
class Transforms : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    BuilderCalls() = 0;
  }
  static uint32_t Flags(uint32_t n) { return guest::Read32(n + kFlags); }
  // Pending is narrower than the kDirty bit: a node managed outside can be dirty without being
  // pending.
  static bool IsPending(uint32_t n) { return Pending(n); }
  void Rebuild(uint32_t n) { CallCdecl(sub_0001DE10, {n}); }
  void SetTranslationX(uint32_t n, float v) { CallCdecl(sub_00017DB0, {n, guest::F(v)}); }
};

TEST_F(Transforms, MarkingStopsAtPendingNodes) {
  const uint32_t n = NewNode(0, 0);
  const uint32_t c = NewNode(n, 0);
  const uint32_t g = NewNode(c, 0);
  const uint32_t apart = NewNode(n, kNotDirtiedWithParent);
  SetTranslationX(n, 1);
  EXPECT_TRUE(IsPending(n));
  EXPECT_TRUE(IsPending(c));
  EXPECT_TRUE(IsPending(g));
  EXPECT_FALSE(IsPending(apart));

  // Already pending: the subtree is not walked again.
  guest::Write32(c + kFlags, 0);
  // c and g are cleared by hand while n stays pending. If the second setter went below n it would
  // mark them again; it relies on a pending node's subtree having been marked before.
  guest::Write32(g + kFlags, 0);
  SetTranslationX(n, 2);
  EXPECT_FALSE(IsPending(c));
  EXPECT_FLOAT_EQ(guest::ReadF32(n + kTranslation), 2);
}

TEST_F(Transforms, SettersKeepCleanNodesWithTheirFlag) {
  const uint32_t n = NewNode(0, kSettersKeepClean | kDirty);
  Rebuild(n);
  const std::vector<float> before = Get(n + kWorld, 12);
  BuilderCalls() = 0;
  SetTranslationX(n, 5);
  EXPECT_FALSE(IsPending(n));
  Rebuild(n);
  EXPECT_EQ(BuilderCalls(), 0);
  EXPECT_EQ(Get(n + kWorld, 12), before);
}

TEST_F(Transforms, ParentIsRebuiltFirstUnlessManagedOutside) {
  const uint32_t p = NewNode();
  const uint32_t c = NewNode(p);
  WriteFloats(p + kTranslation, {1, 2, 3});
  WriteFloats(c + kTranslation, {10, 20, 30});
  EXPECT_EQ(CallCdecl(sub_0001DE10, {c}), c + kWorld);
  // Asking for c alone costs two builds, first p and then c, since c's translation is added to
  // p's: 1 + 10 = 11 on x.
  EXPECT_EQ(BuilderCalls(), 2);
  EXPECT_FALSE(IsPending(p));
  EXPECT_THAT(Get(c + kWorld, 12), ElementsAre(1, 0, 0, 11, 0, 1, 0, 22, 0, 0, 1, 33));
  Rebuild(c);
  EXPECT_EQ(BuilderCalls(), 2);  // nothing pending: nothing rebuilt

  BuilderCalls() = 0;
  // p is dirty here but managed outside, so c is built against p's matrix as it stands and p keeps
  // both flags.
  guest::Write32(p + kFlags, kManagedOutside | kDirty);
  guest::Write32(c + kFlags, kDirty);
  CallCdecl(sub_00018CA0, {c});
  EXPECT_EQ(BuilderCalls(), 1);
  EXPECT_EQ(Flags(p), kManagedOutside | kDirty);
}

TEST_F(Transforms, WorldScaleFollowsTheParentChain) {
  const uint32_t p = NewNode(0, 0);  // clean and never built: no record
  const uint32_t c = NewNode(p, kInheritScale | kDirty);
  WriteFloats(c + kScale, {2, 3, 4});
  // c inherits from a parent that has no scale record, so it gets none, and its own 2, 3, 4 is not
  // used for one.
  Rebuild(c);
  EXPECT_EQ(guest::Read32(c + kWorldScale), 0u);

  CallCdecl(sub_00017F80, {c, kInheritScale});
  EXPECT_TRUE(IsPending(c));
  Rebuild(c);
  const uint32_t record = guest::Read32(c + kWorldScale);
  ASSERT_NE(record, 0u);
  EXPECT_THAT(Get(record, 3), ElementsAre(2, 3, 4));

  // Below a scaled parent the records multiply; inheriting copies.
  WriteFloats(p + kScale, {5, 1, 2});
  // WriteFloats changes the scale without marking, so p must be marked here. c multiplies
  // component by component, 5*2, 1*3 and 2*4, and g copies the 10, 3, 8.
  CallCdecl(sub_00017B40, {p});
  const uint32_t g = NewNode(c);
  guest::Write32(g + kFlags, kInheritScale | kDirty);
  Rebuild(g);
  EXPECT_THAT(Get(guest::Read32(c + kWorldScale), 3), ElementsAre(10, 3, 8));
  EXPECT_THAT(Get(guest::Read32(g + kWorldScale), 3), ElementsAre(10, 3, 8));
}

TEST_F(Transforms, FlagSettersMarkOnlyForScaleInheritance) {
  struct Case {
    X86Function setter;
    uint32_t start, mask;
    bool marked;
  };
  // sub_00017EE0 sets flags and sub_00017F80 clears them. A node is marked only when kInheritScale
  // really changes: setting it twice, clearing it when absent or touching kHidden costs no
  // rebuild.
  const Case cases[] = {{sub_00017EE0, 0, kInheritScale, true},
                        {sub_00017EE0, 0, kHidden, false},
                        {sub_00017EE0, kInheritScale, kInheritScale, false},
                        {sub_00017F80, kInheritScale, kInheritScale, true},
                        {sub_00017F80, 0, kInheritScale, false}};
  for (const Case& c : cases) {
    const uint32_t n = NewNode(0, c.start);
    CallCdecl(c.setter, {n, c.mask});
    EXPECT_EQ(IsPending(n), c.marked) << c.start << " " << c.mask;
  }
  // The subtree variants reach every descendant, but not through a shared subtree.
  const uint32_t n = NewNode(0, 0), a = NewNode(n, 0), s = NewNode(a, kSharedChildren),
                 below = NewNode(s, 0);
  CallCdecl(sub_00017F20, {n, kHidden});
  EXPECT_EQ(Flags(a) & kHidden, kHidden);
  EXPECT_EQ(Flags(s) & kHidden, kHidden);
  EXPECT_EQ(Flags(below) & kHidden, 0u);
}

TEST_F(Transforms, PrePassMarksKindsControllersAndDirtyParents) {
  const uint32_t root = NewNode(0, kDirty);
  const uint32_t plain = NewNode(root, 0);
  const uint32_t kind = NewNode(0, kOffsetKind);
  const uint32_t chained = NewNode(0, 0);
  guest::Write32(chained + kControllers, 0x1234);
  const uint32_t outside = NewNode(root, kManagedOutside);
  const uint32_t quiet = NewNode(0, 0);
  CallCdecl(sub_00017030, {quiet, kind});
  CallCdecl(sub_00017030, {quiet, chained});
  CallCdecl(sub_000172F0, {root});
  CallCdecl(sub_000172F0, {quiet});
  EXPECT_TRUE(Flags(plain) & kDirty);
  EXPECT_TRUE(Flags(outside) & kDirty);
  EXPECT_FALSE(IsPending(outside));
  EXPECT_TRUE(Flags(kind) & kDirty);
  EXPECT_TRUE(Flags(chained) & kDirty);
  EXPECT_FALSE(Flags(quiet) & kDirty);
}

// A controller chain that moves its node marks it; slot 6 alone runs again.
TEST_F(Transforms, ControllerStepRebuildsAMarkedNodeOnce) {
  // Stands in for the controller runner. When the chain's first word is nonzero it calls the
  // translation setter in the middle of the node's own rebuild, which marks the node pending
  // again.
  harness::StandIn(0x1E5C0, [](X86Context& ctx, uint8_t*) {
    const uint32_t node = guest::Arg(ctx, 1);
    Saw("run", guest::Arg(ctx, 2));
    if (guest::Read32(guest::Arg(ctx, 0)) != 0) guest::Call(ctx, sub_00017DB0, {node, guest::F(4)});
    guest::Return(ctx);
  });
  const uint32_t moves = Alloc(4), still = Alloc(4);
  guest::Write32(moves, 1);
  // The moving chain costs a second build after the controllers ran; the still chain needs only
  // the first. Each rebuild must end with the node not pending.
  for (const auto& [chain, builds] : {std::pair{moves, 2}, std::pair{still, 1}}) {
    BuilderCalls() = 0;
    const uint32_t n = NewNode();
    guest::Write32(n + kControllers, chain);
    Rebuild(n);
    EXPECT_EQ(BuilderCalls(), builds);
    EXPECT_FALSE(IsPending(n));
  }
  EXPECT_THAT(Calls(), ElementsAre("run(18160)", "run(18160)"));
  const uint32_t n = NewNode(0, kDirty | kHingeKind);
  guest::Write32(n + kControllers, moves);
  Rebuild(n);
  EXPECT_EQ(Calls().size(), 2u);  // a kind runs instead of the controllers
}

TEST_F(Transforms, OffsetKindPlacesTheNodeAtTheEndOfItsParentsBone) {
  const uint32_t p = NewNode();
  WriteFloats(p + kRotation, {0, 0, static_cast<float>(std::numbers::pi / 2)});
  WriteFloats(p + kScale, {2, 1, 1});
  WriteFloats(p + kTranslation, {1, 1, 1});
  const uint32_t n = NewNode(p, kDirty | kOffsetKind);
  WriteFloats(n + kTranslation, {7, 7, 7});
  // The parent's quarter turn about z sends the child's y of 7 to -7 on x, and the parent's own 1
  // makes it -6.
  Rebuild(n);
  // Without a bone record: the plain composition.
  EXPECT_THAT(Get(n + kWorld + 12, 1), ElementsAre(FloatNear(-6, 1e-5)));

  guest::Write32(p + kControllers, Controller(0, kControllerKind4, 9, 3.0f));
  guest::Write32(n + kFlags, kDirty | kOffsetKind);
  Rebuild(n);
  // Along the parent's X axis (now +y) by its world scale x times the length.
  const std::vector<float> w = Get(n + kWorld, 12);
  // The length 3 times the scale 2 gives 6 along +y, so 1, 1, 1 becomes 1, 7, 1. The node's own 7,
  // 7, 7 has no part in it.
  EXPECT_NEAR(w[3], 1, 1e-5);
  EXPECT_NEAR(w[7], 7, 1e-5);
  EXPECT_NEAR(w[11], 1, 1e-5);
}

class Hinge : public Transforms {
 protected:
  // Parent at the origin, axes the world's; target goal at 30 degrees in the
  // x-y plane.
  void Build(uint32_t parent_chain, uint32_t own_chain) {
    p_ = NewNode(0, 0);
    // With flags 0 the parent counts as built, so this matrix written by hand is used as it is.
    WriteFloats(p_ + kWorld, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
    guest::Write32(p_ + kControllers, parent_chain);
    n_ = NewNode(p_, kHingeKind);
    guest::Write32(n_ + kControllers, own_chain);
    WriteFloats(n_ + kWorld, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    const uint32_t t = NewNode(n_, kOffsetKind);
    guest::Write32(t + kControllers, Controller(0, kControllerKind1, 1));
    WriteFloats(t + kTranslation,
                {static_cast<float>(std::cos(kAngle)), static_cast<float>(std::sin(kAngle)), 0});
  }
  std::vector<float> XAxis() {
    const std::vector<float> w = Get(n_ + kWorld, 12);
    return {w[0], w[4], w[8]};
  }
  static constexpr double kAngle = std::numbers::pi / 6;
  uint32_t p_ = 0, n_ = 0;
};

TEST_F(Hinge, LimitsApplyOnlyOutsideTheRange) {
  // The cosine is rounded to float before the arc cosine is taken, so this limit sits where a
  // float computation of the angle lands and tries the edge of the range.
  const float theta = std::acos(static_cast<float>(std::cos(kAngle)));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float lo, hi, expected;
  };
  // 30 degrees is about 0.524. It lies inside -1 to 1, is cut to 0.2 by the upper limit and raised
  // to 0.7 by the lower. Comparisons with NaN are false, so NaN limits change nothing.
  for (const Case& c :
       {Case{-1, 1, static_cast<float>(kAngle)}, Case{-1, 0.2f, 0.2f}, Case{0.7f, 1, 0.7f},
        Case{-1, theta, static_cast<float>(kAngle)}, Case{nan, nan, static_cast<float>(kAngle)}}) {
    SCOPED_TRACE(c.hi);
    const uint32_t sign = Controller(0, kControllerKind4, 0, 0, 0);
    guest::Write32(sign + 4, guest::Read32(sign + 4) | 4);  // measured angle positive
    const uint32_t hi = Controller(sign, kControllerKind2, 6, c.hi);
    Build(Controller(0, kControllerKind4, 0, 0.0f), Controller(hi, kControllerKind2, 5, c.lo));
    CallCdecl(sub_00017690, {}, {.esi = n_});
    EXPECT_THAT(XAxis(),
                Pointwise(FloatNear(1e-5), {std::cos(c.expected), std::sin(c.expected), 0.0f}));
    const std::vector<float> w = Get(n_ + kWorld, 12);
    EXPECT_THAT((std::vector<float>{w[2], w[6], w[10]}), Pointwise(FloatNear(1e-5), {0, 0, 1}));
  }
}

TEST_F(Hinge, MissingRecordsKeepTheSafeResult) {
  // No bone record on the parent: the plain composition stays.
  Build(0, 0);
  CallCdecl(sub_00017690, {}, {.esi = n_});
  EXPECT_THAT(Get(n_ + kWorld, 12), testing::Each(9.0f));
  // Limits without a kind-4 record of its own: aimed exactly.
  Build(Controller(0, kControllerKind4, 0, 0.0f), Controller(0, kControllerKind2, 6, 0.1f));
  // The limit 0.1 would cut the angle if it were applied, so the full 30 degrees shows that it is
  // ignored.
  CallCdecl(sub_00017690, {}, {.esi = n_});
  EXPECT_THAT(XAxis(), Pointwise(FloatNear(1e-5), {static_cast<float>(std::cos(kAngle)),
                                                   static_cast<float>(std::sin(kAngle)), 0.0f}));
}

TEST_F(Hinge, TargetIsTheFirstOffsetChildWithItsRecord) {
  const uint32_t n = NewNode(0, 0);
  NewNode(n, 0);
  const uint32_t first = NewNode(n, kOffsetKind);
  const uint32_t second = NewNode(n, kOffsetKind);
  guest::Write32(second + kControllers, Controller(0, kControllerKind1, 1));
  // The search settles on the first child of the offset kind and does not try the second, even
  // though that one has the record.
  EXPECT_EQ(CallCdecl(sub_00017140, {}, {.eax = n}), 0u);  // the first one lacks it
  guest::Write32(first + kControllers, Controller(0, kControllerKind1, 1));
  EXPECT_EQ(CallCdecl(sub_00017140, {}, {.eax = n}), first);
  EXPECT_EQ(CallCdecl(sub_0001714A, {}, {.eax = second}), second);
}

TEST_F(Transforms, ClampedArcCosine) {
  struct Case {
    float x;
    double expected;
  };
  for (const Case& c :
       {Case{1.5f, 0}, Case{1.0f, 0}, Case{-1.0f, std::numbers::pi}, Case{0.5f, std::acos(0.5)}}) {
    EXPECT_NEAR(CallFloat(sub_00017230, {guest::F(c.x)}), c.expected, 1e-6) << c.x;
  }
  // Clamping must not turn a NaN into a limit value.
  EXPECT_TRUE(std::isnan(CallFloat(sub_00017230, {guest::F(std::nanf(""))})));
}

}  // namespace
}  // namespace scene_test
