// Model instance refresh: change bits to dirty scene nodes, the root step,
// the rebuild of pending nodes and the root matrix copy, paused and not.
#include "game/scene/model_refresh.h"
#include "game/model/model_instance.h"
#include "game/pads/pause.h"
#include "tests/game-scene/animation_fixture.h"

namespace scene_test {
namespace {

namespace model = game::model;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;

// Sixteen-bit word: the tests write 1 to pause and 0 to run.
constexpr uint32_t kPauseWord = pads::pause::kWord;

// The scene tree is root with children a and b, and c below a. The model's node array lists only
// root, a and b, so c can be reached through the tree but not through the array, and several tests
// use this to tell the two ways apart. Mark runs the first half, from change bits to dirty nodes
// and the root step; Refresh also rebuilds nodes and copies the root matrix.
class ModelRefresh : public AnimationTest {
 protected:
  void SetUp() override {
    AnimationTest::SetUp();
    guest::Write16(kPauseWord, 0);
    root_ = NewNode(0, 0);
    a_ = NewNode(root_, 0);
    b_ = NewNode(root_, 0);
    c_ = NewNode(a_, 0);
    // Root's world matrix is set to the identity below, so once a is rebuilt its world x must be
    // exactly 5.
    guest::WriteF32(a_ + kTranslation, 5);
    SetWorld(root_, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
    nodes_ = Alloc(3 * model::kModelNodeSize);
    const uint32_t scenes[] = {root_, a_, b_};
    for (uint32_t i = 0; i < 3; ++i) {
      guest::Write32(nodes_ + i * model::kModelNodeSize + model::kModelNodeScene, scenes[i]);
    }
    instance_ = Alloc(288);
    guest::Write32(instance_ + model::kInstanceRoot, root_);
    guest::Write32(instance_ + model::kInstanceNodeCount, 3);
    guest::Write32(instance_ + model::kInstanceNodes, nodes_);
  }
  uint32_t NodeFlags(uint32_t i) const {
    return guest::Read32(nodes_ + i * model::kModelNodeSize + model::kModelNodeFlags);
  }
  void SetNodeFlags(uint32_t i, uint32_t flags) const {
    guest::Write32(nodes_ + i * model::kModelNodeSize + model::kModelNodeFlags, flags);
  }
  void SetFlags(uint32_t flags) const { guest::Write32(instance_ + model::kInstanceFlags, flags); }
  // This routine takes the instance in esi and nothing on the stack, unlike the full refresh.
  void Mark() { CallCdecl(sub_0009E480, {}, {.esi = instance_}); }
  void Refresh() { CallCdecl(sub_0009EEC0, {instance_}); }
  // The update walk runs the controllers of every node; the dirty pre-pass
  // calls nothing.
  bool RootStepRan() const {
    return std::find(Calls().begin(), Calls().end(), "controllers(0)") != Calls().end();
  }
  std::vector<float> RootMatrix() const { return Get(instance_ + model::kInstanceRootMatrix, 12); }

  uint32_t root_ = 0, a_ = 0, b_ = 0, c_ = 0, nodes_ = 0, instance_ = 0;
};

TEST_F(ModelRefresh, ChangeBitsMarkNodesUnlessHeld) {
  // 0x40 is a change bit and gets cleared once a is marked, while 0x400 is not one and must stay.
  // Marking a also marks its child c.
  SetNodeFlags(1, 0x40 | 0x400);
  SetNodeFlags(2, 0x80 | model::kNodeHold);
  SetFlags(model::kUpdateWalkRoot);
  Mark();
  EXPECT_EQ(NodeFlags(1), 0x400u);
  EXPECT_TRUE(Pending(a_));
  EXPECT_TRUE(Pending(c_));
  EXPECT_EQ(NodeFlags(2), 0x82u);  // held: bits kept, node not marked
  EXPECT_FALSE(Pending(b_));
  EXPECT_TRUE(RootStepRan());
}

TEST_F(ModelRefresh, AlreadyPendingNodeLosesItsBitsWithoutASecondMark) {
  // The root step is held back so that only the node pass can mark c.
  guest::Write16(kPauseWord, 1);
  SetFlags(model::kRootStepPaused);
  // a is dirty already but c is not. If a were marked again, c would become pending, so a clean c
  // shows that the second mark was skipped.
  guest::Write32(a_ + kFlags, kDirty);
  SetNodeFlags(1, 0x100);
  Mark();
  EXPECT_EQ(NodeFlags(1), 0u);
  EXPECT_FALSE(Pending(c_));
  EXPECT_FALSE(RootStepRan());
}

TEST_F(ModelRefresh, PausedFrozenInstanceKeepsItsBitsButStepsAndCopies) {
  guest::Write16(kPauseWord, 1);
  SetFlags(model::kFrozenWhilePaused | model::kUpdateWalkRoot | model::kRefreshByWalk);
  SetNodeFlags(1, 0x40);
  guest::Write32(root_ + kFlags, kDirty);
  Refresh();
  EXPECT_EQ(NodeFlags(1), 0x40u);
  EXPECT_TRUE(RootStepRan());
  EXPECT_TRUE(Pending(root_));  // no rebuild while frozen, yet the copy
  EXPECT_THAT(RootMatrix(), ElementsAre(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0));
  // Root is still pending and was not rebuilt, so these numbers can only reach the instance
  // through the copy, which therefore runs on a frozen refresh too.
  WriteFloats(root_ + kWorld, {1, 0, 0, 7, 0, 1, 0, 8, 0, 0, 1, 9});
  Refresh();
  EXPECT_THAT(RootMatrix(), ElementsAre(1, 0, 0, 7, 0, 1, 0, 8, 0, 0, 1, 9));
}

TEST_F(ModelRefresh, PausedRootStepStillLetsRefreshRebuildPendingNodes) {
  for (const uint32_t how : {model::kRefreshByWalk, model::kRefreshEachPending}) {
    SCOPED_TRACE(how);
    Calls().clear();
    guest::Write16(kPauseWord, 1);
    SetFlags(model::kRootStepPaused | model::kUpdateWalkRoot | how);
    // The previous round leaves c pending or rebuilt, so the flags are reset to give both ways the
    // same start.
    for (const uint32_t n : {root_, a_, b_, c_}) guest::Write32(n + kFlags, 0);
    SetNodeFlags(1, 0x40);
    Refresh();
    EXPECT_EQ(NodeFlags(1), 0u);
    EXPECT_FALSE(RootStepRan());
    EXPECT_FALSE(Pending(a_));
    EXPECT_EQ(guest::ReadF32(a_ + kWorld + 12), 5.0f);
    // The array holds a, not its child: only the walk rebuilds c.
    EXPECT_EQ(Pending(c_), how == model::kRefreshEachPending);
  }
}

TEST_F(ModelRefresh, WithNeitherFlagNothingIsRebuilt) {
  SetFlags(0);
  // The change bit still marks a; without a refresh flag nothing clears that mark again.
  SetNodeFlags(1, 0x40);
  Refresh();
  EXPECT_TRUE(Pending(a_));
}

TEST_F(ModelRefresh, EmptyInstanceRunsOnlyTheRootStep) {
  guest::Write32(instance_ + model::kInstanceNodeCount, 0);
  // The instance still points at root, whose world holds 7, 8 and 9, yet the matrix stays zero.
  // The copy takes its source from the first array record, not from the root field.
  guest::Write32(nodes_ + model::kModelNodeScene, 0);
  SetFlags(model::kUpdateWalkRoot);
  WriteFloats(root_ + kWorld, {1, 0, 0, 7, 0, 1, 0, 8, 0, 0, 1, 9});
  Refresh();
  EXPECT_TRUE(RootStepRan());
  EXPECT_THAT(RootMatrix(), ElementsAre(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  // A null node array must be accepted as well, with the same result.
  guest::Write32(instance_ + model::kInstanceNodes, 0);
  Refresh();
  EXPECT_THAT(RootMatrix(), ElementsAre(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
}

TEST_F(ModelRefresh, RefreshIfPendingTransformsOnlyPendingNodes) {
  guest::Write32(a_ + kFlags, kDirty);
  // The routine gets two extra words here and only the node in the later calls; the node alone
  // decides what happens.
  CallCdecl(sub_0009E460, {a_, 0x55, 1});
  EXPECT_FALSE(Pending(a_));
  EXPECT_EQ(guest::ReadF32(a_ + kWorld + 12), 5.0f);
  // A transform would set this back to 5, so finding 1 afterwards shows that a node that is not
  // pending is left alone.
  guest::WriteF32(a_ + kWorld + 12, 1);
  CallCdecl(sub_0009E460, {a_});
  EXPECT_EQ(guest::ReadF32(a_ + kWorld + 12), 1.0f);
  CallCdecl(sub_0009E460, {0});
}

}  // namespace
}  // namespace scene_test
