// Creation from a model resource, the node set-up and attach, the instance
// list, release with sub-instances, and selection.
#include "game/heap/game_heap.h"
#include "game/scene/matrix_builders.h"
#include "game/scene/scene_node.h"
#include "tests/game-model/instance_fixture.h"

namespace model_test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
namespace scene = game::scene;

const std::vector<float> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

class Instances : public InstanceTest {};

TEST_F(Instances, CreationTiesNodesToSceneNodesAndItemsByTheMaps) {
  const uint32_t res = StandardResource();
  const uint32_t inst = Create("model", 0, 0x40);
  ASSERT_NE(inst, 0u);
  // The caller's 0x40 reaches the loader as 0x41: bit 0 is added on the way, and the caller's own
  // bit is kept.
  EXPECT_THAT(Loads().flags, ElementsAre(0x41u));
  EXPECT_EQ(Field(inst, kInstanceNodeCount), 5u);
  EXPECT_EQ(Field(inst, kInstanceNodes), inst + 288);
  // The block begins 32 bytes before the instance. Of the 1188 bytes asked for, the first 288 are
  // the header and the other 900 hold the five nodes, 180 bytes each; 1188 rounds up to 1216, and
  // the 32 in front make 1248.
  EXPECT_EQ(game::heap::Block{inst - 32}.size(), game::heap::RoundUp32(1188) + 32);

  const uint32_t r = Field(inst, kInstanceRoot);
  const uint32_t a = Field(r, scene::kFirstChild), b = Field(a, scene::kNext);
  const uint32_t a1 = Field(a, scene::kFirstChild);
  EXPECT_EQ(SceneOf(inst, 0), r);
  EXPECT_EQ(SceneOf(inst, 1), a);
  EXPECT_EQ(SceneOf(inst, 2), b);
  // Nodes 3 and 4 exist only because the item map is longer than the node map, so they carry an
  // item but no SceneNode.
  EXPECT_EQ(SceneOf(inst, 3), 0u);
  EXPECT_EQ(SceneOf(inst, 4), 0u);
  const uint32_t items[] = {items_[0], 0, items_[2], items_[3], items_[1]};
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(Field(Node(inst, i), kModelNodeItem), items[i]) << i;
    EXPECT_EQ(Field(Node(inst, i), kModelNodeOwner), inst) << i;
    EXPECT_EQ(Field(Node(inst, i), kModelNodeFlags), i == 0 ? 0x1C8u : 0x1C0u) << i;
    EXPECT_EQ(Get(Node(inst, i) + kModelNodeBind, 12), kIdentity) << i;
  }
  EXPECT_EQ(Field(a1, scene::kFlags) & kSceneAttached, 0u);

  // The header.
  const uint32_t entry = Field(Field(Field(res, kResourceLists), kListsModels), 0);
  EXPECT_EQ(Field(inst, kInstanceFlags), 0u);
  EXPECT_EQ(Field(inst, kInstanceListNode), inst);
  // The chain is a circular list with its head inside the instance: kHeadItem stands where a
  // sub-instance would put its own address, and both links point back at the head, which is how an
  // empty chain looks.
  EXPECT_EQ(Field(inst, kInstanceChain), kHeadItem);
  EXPECT_EQ(Field(inst, kInstanceChain + 4), inst + kInstanceChain);
  EXPECT_EQ(Field(inst, kInstanceChain + 8), inst + kInstanceChain);
  EXPECT_EQ(Field(inst, kInstanceResource), res);
  EXPECT_EQ(Field(inst, kInstanceEntry), entry);
  const uint32_t pair = Field(Field(res, kResourceMaps), 0);
  EXPECT_EQ(Field(inst, kInstanceNodeMap), Field(pair, 0));
  EXPECT_EQ(Field(inst, kInstanceItemMap), Field(pair, 4));
  EXPECT_EQ(Field(inst, kInstanceOwnerEntry), 0u);
  for (uint32_t m : {kInstanceMatrix, kInstanceRootMatrix, kInstanceOffset, kInstancePose}) {
    EXPECT_EQ(Get(inst + m, 12), kIdentity) << m;
  }
  for (uint32_t w : {kInstanceParentMatrix, kInstanceNodePrograms, kInstanceShapes,
                     kInstanceShapes2, kInstanceHeld, kInstanceHeld2}) {
    EXPECT_EQ(Field(inst, w), 0u) << w;
  }
  EXPECT_EQ(Field(inst, kInstanceHeldWord), 0xFFFFFFFFu);
  EXPECT_EQ(Field(inst, kInstanceHeldWord2), 0xFFFFFFFFu);
  EXPECT_EQ(Count(), 1);
  EXPECT_THAT(Live(), ElementsAre(inst));
}

TEST_F(Instances, AttachHandsSceneNodesToTheModelNodeTransformAndDetachGivesThemBack) {
  StandardResource();
  const uint32_t inst = Create();
  const uint32_t r = SceneOf(inst, 0);
  EXPECT_EQ(Field(r, scene::kFlags) & kSceneAttached, kSceneAttached);
  // Attaching swaps the SceneNode's template word for the model node and keeps the old one in the
  // model node; without that saved word the detach at the end could not put tpl_root_ back.
  EXPECT_EQ(Field(r, scene::kTemplate), Node(inst, 0));
  EXPECT_EQ(Field(Node(inst, 0), kModelNodeSavedTemplate), tpl_root_);
  EXPECT_EQ(scene::SlotOf(r, scene::kLocalTransform), kModelNodeTransform);

  // sub_0006E740 is steered by its second argument: 1 detaches, 2 sets bits 0x6 on nodes that have
  // a SceneNode (0x1C0 becomes 0x1C6), 3 clears them again, and 4 does nothing.
  CallCdecl(sub_0006E740, {inst, 2});
  EXPECT_EQ(Field(Node(inst, 1), kModelNodeFlags), 0x1C6u);
  EXPECT_EQ(Field(Node(inst, 3), kModelNodeFlags), 0x1C0u);  // no SceneNode: left alone
  CallCdecl(sub_0006E740, {inst, 3});
  EXPECT_EQ(Field(Node(inst, 1), kModelNodeFlags), 0x1C0u);
  CallCdecl(sub_0006E740, {inst, 4});  // beyond the table: nothing
  EXPECT_EQ(Field(Node(inst, 1), kModelNodeFlags), 0x1C0u);

  CallCdecl(sub_0006E740, {inst, 1});
  EXPECT_EQ(Field(r, scene::kFlags) & kSceneAttached, 0u);
  EXPECT_EQ(Field(r, scene::kTemplate), tpl_root_);
}

TEST_F(Instances, ABindRecordOffNeutralSetsTheBindMatrix) {
  TreeTemplate();
  // The template must be changed before Create, as the bind matrix is worked out while the
  // instance is made. Only tpl_a_ is moved off neutral, so node 1 gains kNodeBind and node 0 does
  // not.
  WriteFloats(tpl_a_ + scene::kTplRotation + 4, {0.25f});
  WriteFloats(tpl_a_ + scene::kTplTranslation, {1, 2, 3});
  Resource("model", {tpl_root_}, {{Map({0, 1}), Map({})}});
  const uint32_t inst = Create();
  EXPECT_EQ(Field(Node(inst, 0), kModelNodeFlags), 0x1C8u);
  EXPECT_EQ(Field(Node(inst, 1), kModelNodeFlags), 0x1C0u | kNodeBind);
  const uint32_t expected = Alloc(48);
  // The expected matrix comes from running sub_0001BB90 on the template's own scale, rotation and
  // translation, so the test holds no rotation order or sign of its own.
  CallCdecl(sub_0001BB90, {expected, tpl_a_ + scene::kTplScale, tpl_a_ + scene::kTplRotation,
                           tpl_a_ + scene::kTplTranslation, 0});
  EXPECT_EQ(Get(Node(inst, 1) + kModelNodeBind, 12), Get(expected, 12));
}

// A node number the walk does not find, and an absent node map, leave the
// node without a SceneNode and with an identity bind.
TEST_F(Instances, UnfoundNodeNumbersAndAbsentMapsGiveNoSceneNode) {
  const uint32_t lone = Template(0, 0, 0, Item(0x77));
  Resource("model", {TreeTemplate(), lone}, {{Map({9}), Map({})}, {0, Map({1, 0})}});
  const uint32_t unfound = Create("model", 0);
  ASSERT_NE(unfound, 0u);
  EXPECT_EQ(Field(unfound, kInstanceNodeCount), 1u);
  EXPECT_EQ(SceneOf(unfound, 0), 0u);
  // Bit 0x8 goes to node 0 by its index: it is set here though the node has no SceneNode.
  EXPECT_EQ(Field(Node(unfound, 0), kModelNodeFlags), 0x1C8u);
  EXPECT_EQ(Get(Node(unfound, 0) + kModelNodeBind, 12), kIdentity);

  const uint32_t no_node_map = Create("model", 1);
  ASSERT_NE(no_node_map, 0u);
  EXPECT_EQ(Field(no_node_map, kInstanceNodeCount), 2u);
  EXPECT_EQ(SceneOf(no_node_map, 0), 0u);
  EXPECT_EQ(SceneOf(no_node_map, 1), 0u);
  EXPECT_EQ(Field(Node(no_node_map, 0), kModelNodeItem), 0u);  // item 1: there is none
  EXPECT_EQ(Field(Node(no_node_map, 1), kModelNodeItem), Field(lone, scene::kTplAttached));
}

// The map list names one pair per model and ends with 0: a model past its
// end has no maps, and the list's words are never read as maps themselves.
TEST_F(Instances, MapsComeThroughTheResourcesPairListAndAModelPastItsEndHasNone) {
  const uint32_t lone = Template(0, 0, 0, Item(0x77));
  Resource("model", {TreeTemplate(), lone}, {{Map({0, 1, 3}), Map({0, -1, 2, 3, 1})}});
  const uint32_t first = Create("model", 0);
  ASSERT_NE(first, 0u);
  // The table is as long as the longer of the two maps: three node numbers against five items give
  // five nodes.
  EXPECT_EQ(Field(first, kInstanceNodeCount), 5u);
  EXPECT_EQ(SceneOf(first, 0), Field(first, kInstanceRoot));
  // Entry 4 of the item map is 1, so node 4 gets items_[1]; an entry of -1, as for node 1, names
  // no item.
  EXPECT_EQ(Field(Node(first, 4), kModelNodeItem), items_[1]);
  const uint32_t past = Create("model", 1);
  ASSERT_NE(past, 0u);
  EXPECT_EQ(Field(past, kInstanceNodeCount), 0u);
  EXPECT_EQ(Field(past, kInstanceNodeMap), 0u);
  EXPECT_EQ(Field(past, kInstanceItemMap), 0u);
  EXPECT_EQ(Field(past, kInstanceNodes), 0u);
}

TEST_F(Instances, AModelWithoutMapsHasNoNodes) {
  Resource("model", {TreeTemplate()}, {});
  const uint32_t inst = Create();
  ASSERT_NE(inst, 0u);
  EXPECT_EQ(Field(inst, kInstanceNodeCount), 0u);
  EXPECT_EQ(Field(inst, kInstanceNodes), 0u);
  EXPECT_EQ(Field(Field(inst, kInstanceRoot), scene::kFlags) & kSceneAttached, 0u);
  EXPECT_EQ(Count(), 1);
}

TEST_F(Instances, FailedCreationLeavesTheListAlone) {
  StandardResource();
  const uint32_t first = Create();
  struct Case {
    const char* what;
    std::string name;
    uint32_t index;
  };
  // The resource holds one model, so index 1 is the first one out of range; 0xFFFFFFFF is -1 and
  // would slip past a signed check against the count alone.
  for (const Case& c : {Case{"missing resource", "nothing", 0}, Case{"index at count", "model", 1},
                        Case{"negative index", "model", 0xFFFFFFFF}}) {
    EXPECT_EQ(Create(c.name, c.index), 0u) << c.what;
  }
  // Exhausted heap.
  const uint32_t rest = CallCdecl(sub_0007A140, {game::heap::kGameHeap});
  ASSERT_NE(CallCdecl(sub_00079FF0, {game::heap::kGameHeap, rest}), 0u);
  EXPECT_EQ(Create(), 0u);
  EXPECT_EQ(Count(), 1);
  EXPECT_THAT(Live(), ElementsAre(first));
}

TEST_F(Instances, ReleasingAnOwnerReleasesItsSubInstances) {
  StandardResource();
  const uint32_t other = Create();
  const uint32_t owner = Create();
  EXPECT_EQ(CallCdecl(sub_00072C10, {owner, 2}), 2u);
  ASSERT_EQ(Count(), 4);
  const std::vector<uint32_t> live = Live();
  // New instances join the end of the list, so it reads other, owner, first sub, second sub, and
  // index 2 is the first sub.
  const uint32_t s1 = live[2];
  EXPECT_EQ(Field(s1, kInstanceChain), s1);
  EXPECT_EQ(Field(owner, kInstanceChain + 8), s1 + kInstanceChain);
  EXPECT_EQ(Field(owner, kInstanceFlags), kOwnsChain);
  EXPECT_THAT(Loads().flags, ElementsAre(1u, 1u, 1u, 1u));
  guest::Write32(s1 + kInstanceOwnerEntry, 0x5E000);

  const uint32_t before = CallCdecl(sub_0007A140, {game::heap::kGameHeap});
  CallCdecl(sub_00072B00, {owner});
  EXPECT_EQ(Count(), 1);
  EXPECT_THAT(Live(), ElementsAre(other));
  EXPECT_THAT(Loads().destroyed_entries, ElementsAre(0x5E000u));
  EXPECT_GT(CallCdecl(sub_0007A140, {game::heap::kGameHeap}), before);

  CallCdecl(sub_00072B00, {0});
  EXPECT_EQ(Count(), 1);
  Create();
  Create();
  CallCdecl(sub_00072BD0);
  EXPECT_EQ(Count(), 0);
  EXPECT_THAT(Live(), IsEmpty());
}

TEST_F(Instances, ASubInstanceThatCannotBeMadeIsLeftOut) {
  StandardResource();
  const uint32_t owner = Create();
  Loads().records.clear();
  // With the records gone each load answers 0 and no sub-instance comes about, yet the return
  // value is still the 2 asked for: it does not tell how many were made.
  EXPECT_EQ(CallCdecl(sub_00072C10, {owner, 2}), 2u);
  EXPECT_EQ(Field(owner, kInstanceChain + 8), owner + kInstanceChain);
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(CallCdecl(sub_00072C10, {owner, 0xFFFFFFFF}), 0u);
}

TEST_F(Instances, ListWalks) {
  StandardResource();
  const uint32_t a = Create(), b = Create();
  EXPECT_EQ(CallCdecl(sub_00072870, {0}), kInstanceList);
  EXPECT_EQ(CallCdecl(sub_00072870, {b}), b);
  EXPECT_EQ(CallCdecl(sub_00072830, {0}), a);
  EXPECT_EQ(CallCdecl(sub_00072830, {1}), b);
  EXPECT_EQ(CallCdecl(sub_00072830, {2}), 0u);
  EXPECT_EQ(CallCdecl(sub_00072830, {0xFFFFFFFF}), 0u);
  EXPECT_EQ(CallCdecl(sub_00072820), 2u);
  // The count is a 16-bit word read with its sign, so 0xFFFE comes back as -2. Only the count is
  // overwritten, so it no longer agrees with the two listed instances and this must stay the last
  // step.
  guest::Write16(kInstanceCount, 0xFFFE);
  EXPECT_EQ(CallCdecl(sub_00072820), 0xFFFFFFFEu);
}

TEST_F(Instances, Selection) {
  StandardResource();
  const uint32_t lone = Create();
  const uint32_t owner = Create();
  CallCdecl(sub_00072C10, {owner, 2});
  const uint32_t s1 = Live()[2], s2 = Live()[3];
  struct Case {
    const char* what;
    uint32_t owner_flags, s1_flags, s2_flags;
    uint32_t from;
    int32_t n;
    uint32_t expected;
  };
  // n 0 asks for the owner, a positive n for the nth sub-instance counted from 1, and -1 for a
  // sub-instance that is selectable. An excluded target gives 0 instead of the next one along;
  // only -1 steps over it, and it does not fall back on the owner.
  const Case cases[] = {
      {"n 0: the owner", 0, 0, 0, owner, 0, owner},
      {"n 0, owner excluded", kNotSelectable, 0, 0, owner, 0, 0},
      {"n 2", 0, 0, 0, owner, 2, s2},
      {"n 2 excluded", 0, 0, kNotSelectable, owner, 2, 0},
      {"n 3: past the chain", 0, 0, 0, owner, 3, 0},
      {"n -1 skips excluded", 0, kNotSelectable, 0, owner, -1, s2},
      {"n -1 all excluded", 0, kNotSelectable, kNotSelectable, owner, -1, 0},
      {"empty chain", kNotSelectable, 0, 0, lone, 1, 0},
  };
  for (const Case& c : cases) {
    // The whole flags word is replaced for each case, so kOwnsChain has to be put back for the
    // owner; lone has no chain and gets the case's flags alone.
    guest::Write32(c.from + kInstanceFlags, c.owner_flags | (c.from == owner ? kOwnsChain : 0));
    guest::Write32(s1 + kInstanceFlags, c.s1_flags);
    guest::Write32(s2 + kInstanceFlags, c.s2_flags);
    EXPECT_EQ(CallCdecl(sub_00072890, {c.from, static_cast<uint32_t>(c.n)}), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace model_test
