// The node record's life: references and locks, copies of template trees and
// their bindings, child lists with their pass summaries.
#include <algorithm>

#include "tests/game-scene/scene_fixture.h"

namespace scene_test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Creates node records, copies template trees into them with sub_000186A0 and takes them apart
// again, checking reference and lock counts, links and flags in guest memory. sub_000174E0
// releases a node, sub_00017560 drops a lock, and a released node's record survives until its
// locks are gone. The log of calls shows which attached data was bound or freed and in what order.
// Later tests move children between parents with sub_00017600 and check the pass summaries kept in
// the ancestors' flags.
class NodeTree : public SceneTest {};

uint16_t Refs(uint32_t n) {
  return guest::Read16(n + kRefs);
}

TEST_F(NodeTree, ReleaseDestroysAtTheLastHolder) {
  struct Case {
    uint16_t refs;
    int releases_to_destroy;
  };
  // A count of 0 and the uncounted 0xFFFF both mean that one holder is left, so one release
  // destroys. A count of 1 takes two: the first brings it to 0 and the second destroys.
  for (const Case c : {Case{0xFFFF, 1}, Case{0, 1}, Case{1, 2}}) {
    SCOPED_TRACE(c.refs);
    // Clearing the log ties the release entry checked below to this case's node.
    Calls().clear();
    const uint32_t n = NewNode();
    guest::Write16(n + kRefs, c.refs);
    for (int i = 1; i < c.releases_to_destroy; ++i) {
      CallCdecl(sub_000174E0, {n});
      EXPECT_FALSE(Deleted(n));
    }
    CallCdecl(sub_000174E0, {n});
    EXPECT_TRUE(Deleted(n));
    // The record is gone; its refs word was left released on the way.
    EXPECT_THAT(Calls(), testing::Contains("release(" + Hex(n) + ")"));
  }
  CallCdecl(sub_000174E0, {0});  // a null instance is ignored
}

TEST_F(NodeTree, FirstReleaseOfAnUncountedNodeLeavesItReleased) {
  const uint32_t n = NewNode();
  // The lock keeps the record in place after the release, so its refs word can still be read.
  guest::Write16(n + kLocks, 1);
  CallCdecl(sub_000174E0, {n});
  EXPECT_EQ(Refs(n), kReleased);
}

TEST_F(NodeTree, LockedNodeIsEmptiedAtOnceAndDestroyedByTheLastUnlock) {
  const uint32_t parent = NewNode();
  const uint32_t n = NewNode(parent);
  const uint32_t child = NewNode(n);
  // These are marker values and not real records. What matters is that each one is handed to its
  // own freeing routine and its field is then zeroed.
  guest::Write32(n + kAttached, 0x1234);
  guest::Write32(n + kControllers, 0x5678);
  guest::Write32(n + kValueNode, 0x9ABC);
  guest::Write16(n + kLocks, 2);

  // The release cuts the node off from its parent, destroys its child and frees its data at once.
  // The record itself must stay, because two lock holders may still read it.
  CallCdecl(sub_000174E0, {n});
  EXPECT_FALSE(Deleted(n));
  EXPECT_TRUE(Deleted(child));
  EXPECT_EQ(guest::Read32(n + kFirstChild), 0u);
  EXPECT_EQ(guest::Read32(n + kParent), 0u);
  EXPECT_EQ(guest::Read32(parent + kFirstChild), 0u);
  EXPECT_EQ(guest::Read32(n + kAttached), 0u);
  EXPECT_EQ(guest::Read32(n + kControllers), 0u);
  EXPECT_EQ(guest::Read32(n + kValueNode), 0u);
  EXPECT_THAT(Calls(), testing::IsSupersetOf({"free draw list(1234)", "free controllers(5678)",
                                              "free value node(9ABC)"}));
  EXPECT_EQ(guest::Read16(n + kLocks), 2);

  // The locks go from 2 to 1, which changes nothing, and then to 0, which destroys the node
  // because it was released earlier.
  CallCdecl(sub_00017560, {n});
  EXPECT_FALSE(Deleted(n));
  CallCdecl(sub_00017560, {n});
  EXPECT_TRUE(Deleted(n));
}

TEST_F(NodeTree, CopyRunsChildrenThenSiblingsThenFields) {
  // The arguments are flags, first child, next sibling and attached data. Leaves come first
  // because a template points to its child and sibling: r holds a and b, and a holds a1.
  const uint32_t a1 = Template(0, 0, 0, 0xA1);
  const uint32_t b = Template(0, 0, 0, 0xB0);
  const uint32_t a = Template(0, a1, b, 0xA0);
  const uint32_t r = Template(0x10, a, 0, 0xF0);
  WriteFloats(r + kTplRotation, {0.1f, 0.2f, 0.3f, 2, 3, 4, 5, 6, 7});
  const uint32_t matrix = Put({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  guest::Write32(r + kTplMatrix, matrix);
  guest::Write32(r + kTplControllers, 0x444);

  const uint32_t root = CallCdecl(sub_000186A0, {r});
  ASSERT_NE(root, 0u);
  // The log shows when each node's fields are filled. From a, the child a1 is completed first,
  // then the sibling b, then a itself, and the root comes last.
  EXPECT_THAT(std::vector<std::string>(Calls().begin(), Calls().begin() + 4),
              ElementsAre("draw list(A1)", "draw list(B0)", "draw list(A0)", "draw list(F0)"));
  const uint32_t na = guest::Read32(root + kFirstChild);
  const uint32_t nb = guest::Read32(na + kNext);
  const uint32_t na1 = guest::Read32(na + kFirstChild);
  EXPECT_EQ(guest::Read32(na + kParent), root);
  EXPECT_EQ(guest::Read32(nb + kParent), root);
  EXPECT_EQ(guest::Read32(na1 + kParent), na);
  EXPECT_EQ(guest::Read32(root + kParent), 0u);
  // The template's flag 0x10 is carried over and the instance gains 0x40.
  EXPECT_EQ(guest::Read32(root + kFlags), 0x50u);
  // The attached value is a tag plus the template's own value, so the sum shows that the list was
  // made from the right source.
  EXPECT_EQ(guest::Read32(root + kAttached), kDrawListTag + 0xF0);
  EXPECT_EQ(guest::Read32(root + kControllers), kChainTag + 0x444);
  EXPECT_EQ(Get(root + kRotation, 3), Get(r + kTplRotation, 3));
  EXPECT_EQ(Get(root + kScale, 6), Get(r + kTplScale, 6));
  // The template's matrix goes to the frame matrix, while the world matrix starts as identity.
  EXPECT_THAT(Get(root + kWorld, 12), ElementsAre(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0));
  const uint32_t frame = guest::Read32(root + kFrameMatrix);
  ASSERT_NE(frame, 0u);
  EXPECT_EQ(Get(frame, 12), Get(matrix, 12));
  EXPECT_EQ(guest::Read32(root + kTemplate), r);
  // Binding walked the whole tree: each node's own draw list, from its
  // template's description (which stays the model's, untouched).
  const auto bound = [](uint32_t id) {
    return std::vector<std::string>{"bind draw list(" + harness::Hex(kDrawListTag + id) + ")",
                                    "bind from(" + harness::Hex(id) + ")"};
  };
  for (uint32_t id : {0xA1u, 0xB0u, 0xA0u, 0xF0u}) {
    const std::vector<std::string> call = bound(id);
    // The search wants the two log entries next to each other, which pairs each list with its
    // description. The order among the four nodes is left open.
    const auto at = std::search(Calls().begin(), Calls().end(), call.begin(), call.end());
    EXPECT_NE(at, Calls().end()) << "list and description of " << std::hex << id << " in one call";
  }
}

TEST_F(NodeTree, HashKeepsTheNewestCopyOfATemplate) {
  const uint32_t t = Template();
  // The table is keyed by the template's address, so two copies of one template compete for the
  // same entry.
  const auto lookup = [&] { return CallCdecl(sub_00016770, {0, t, 0}); };
  const uint32_t first = CallCdecl(sub_000186A0, {t});
  const uint32_t second = CallCdecl(sub_000186A0, {t});
  EXPECT_EQ(lookup(), second);
  // The older copy no longer owns the entry, so destroying it must not remove the entry of the
  // newer one.
  CallCdecl(sub_000174E0, {first});
  EXPECT_TRUE(Deleted(first));
  EXPECT_EQ(lookup(), second);
  CallCdecl(sub_000174E0, {second});
  EXPECT_EQ(lookup(), 0u);
}

TEST_F(NodeTree, SharedSubtreeBorrowsTheNewestChildCopy) {
  const uint32_t child_template = Template();
  const uint32_t shared = Template(kSharedChildren, child_template);

  // No copy of the child template exists yet. A sharing node does not create one, so its child
  // link stays 0.
  const uint32_t alone = CallCdecl(sub_000186A0, {shared});
  EXPECT_EQ(guest::Read32(alone + kFirstChild), 0u);

  const uint32_t c = CallCdecl(sub_000186A0, {child_template});
  const uint32_t s = CallCdecl(sub_000186A0, {shared});
  EXPECT_EQ(guest::Read32(s + kFirstChild), c);
  // Borrowing adds one reference to the child, taking its count from 0 to 1, and the child's
  // parent link is not set.
  EXPECT_EQ(Refs(c), 1);
  EXPECT_EQ(guest::Read32(c + kParent), 0u);  // the borrowed child keeps its own links
  // Releasing the sharer gives the borrowed reference back only.
  CallCdecl(sub_000174E0, {s});
  EXPECT_TRUE(Deleted(s));
  EXPECT_FALSE(Deleted(c));
  EXPECT_EQ(Refs(c), 0);
}

TEST_F(NodeTree, EmitterRecordsComeOutPendingAndStayTheTemplates) {
  const uint32_t second = Alloc(8), first = Alloc(8);
  guest::Write32(first, second);
  guest::Write32(first + 4, 5);
  guest::Write32(second + 4, 6);
  const uint32_t n = CallCdecl(sub_000186A0, {Template(kEmitter, 0, 0, first)});
  // The instance points at the template's own records instead of copies, so marking them pending
  // changes the template's words: 5 becomes 0x80000005.
  EXPECT_EQ(guest::Read32(n + kAttached), first);
  EXPECT_EQ(guest::Read32(first + 4), 0x80000005u);
  EXPECT_EQ(guest::Read32(second + 4), 0x80000006u);
  EXPECT_EQ(CallCdecl(sub_000170E0, {n}), 0u);
  EXPECT_THAT(Calls(), testing::Not(testing::Contains(testing::HasSubstr("draw list"))));
  CallCdecl(sub_000174E0, {n});
  // The records belong to the template, so releasing the instance must not free them as a draw
  // list.
  EXPECT_THAT(Calls(), testing::Not(testing::Contains(testing::HasSubstr("free draw list"))));
}

// A failed instance ends its branch: no slot runs on 0, and the links that
// would have held it stay 0.
TEST_F(NodeTree, FailedInstanceEndsItsBranch) {
  const uint32_t b = Template(0, 0, 0, 0xB0);
  const uint32_t a = Template(0, 0, b, 0xA0);
  const uint32_t r = Template(0, a, 0, 0xF0);
  struct Case {
    int failing;  // allocations in order: root, a, b
    bool root, child, sibling;
  };
  // If a fails, the root survives without a child and b is not tried, since it would be reached
  // through a. If b fails, a survives without a sibling.
  for (const Case c :
       {Case{1, false, false, false}, Case{2, true, false, false}, Case{3, true, true, false}}) {
    SCOPED_TRACE(c.failing);
    // The counter starts again for each tree, so the failing number counts from this tree's root.
    Allocations() = 0;
    FailingAllocation() = c.failing;
    const uint32_t root = CallCdecl(sub_000186A0, {r});
    EXPECT_EQ(root != 0, c.root);
    if (!root) continue;
    const uint32_t na = guest::Read32(root + kFirstChild);
    EXPECT_EQ(na != 0, c.child);
    if (na) {
      EXPECT_EQ(guest::Read32(na + kNext) != 0, c.sibling);
    }
  }
}

TEST_F(NodeTree, ReleasingAMiddleChildCutsTheListThere) {
  const uint32_t p = NewNode();
  const uint32_t a = NewNode(p), b = NewNode(p), c = NewNode(p);
  // Releasing b takes the rest of the list with it: c goes too, and a becomes the last child.
  CallCdecl(sub_000175B0, {b});
  EXPECT_EQ(guest::Read32(p + kFirstChild), a);
  EXPECT_EQ(guest::Read32(a + kNext), 0u);
  EXPECT_FALSE(Deleted(a));
  EXPECT_TRUE(Deleted(b));
  EXPECT_TRUE(Deleted(c));
}

TEST_F(NodeTree, ReparentingKeepsPassSummariesExact) {
  const uint32_t g = NewNode(), p = NewNode(g);
  // A child's pass flag shows up in its ancestors' summary ten bits higher: 0x40000 gives
  // 0x10000000 and 0x80000 gives 0x20000000, together 0x30000000.
  const uint32_t k1 = NewNode(0, 0x40000);  // pass 1
  const uint32_t k2 = NewNode(0, 0x80000);  // pass 2
  CallCdecl(sub_00017030, {p, k1});
  CallCdecl(sub_00017030, {p, k2});
  EXPECT_EQ(guest::Read32(p + kFlags) & kPassSummary, 0x30000000u);
  EXPECT_EQ(guest::Read32(g + kFlags) & kPassSummary, 0x30000000u);

  // Detaching returns the next sibling, so a caller can go on along the list after the node's own
  // link is cleared.
  EXPECT_EQ(CallCdecl(sub_00017600, {k1, 0}), k2);
  EXPECT_EQ(guest::Read32(k1 + kParent), 0u);
  EXPECT_EQ(guest::Read32(k1 + kNext), 0u);
  EXPECT_EQ(guest::Read32(p + kFirstChild), k2);
  // The summary is worked out again from the children that remain. With k1 gone, pass 1 disappears
  // from the parent and the grandparent, while k2 keeps pass 2.
  EXPECT_EQ(guest::Read32(p + kFlags) & kPassSummary, 0x20000000u);
  EXPECT_EQ(guest::Read32(g + kFlags) & kPassSummary, 0x20000000u);
  EXPECT_EQ(guest::Read32(g + kFlags) & ~kPassSummary, kDirty);

  // Under a new parent the summary travels with it.
  CallCdecl(sub_00017600, {k1, g});
  EXPECT_EQ(guest::Read32(g + kFirstChild + 0), p);
  // The moved node is added at the end of the new parent's list, behind p.
  EXPECT_EQ(guest::Read32(p + kNext), k1);
  EXPECT_EQ(guest::Read32(g + kFlags) & kPassSummary, 0x30000000u);
}

TEST_F(NodeTree, NodeMissingFromItsParentIsReportedAndTakenAsFirst) {
  WriteString(0x140A38, "scene.c");
  WriteString(0x140A64, "node not in parent's list");
  const uint32_t p = NewNode(), a = NewNode(p);
  const uint32_t stray = NewNode();
  // The stray names p as its parent, but p's list holds a alone, so the search for it runs off the
  // end.
  guest::Write32(stray + kParent, p);
  EXPECT_EQ(CallCdecl(sub_00017090, {stray}), 0u);
  // The source file is what is printed with the line.
  EXPECT_THAT(harness::LogText(), HasSubstr("scene.c(1511)"));
  EXPECT_THAT(harness::LogText(), testing::Not(HasSubstr("node not in parent's list")));
  // A true first child and a node without a parent also give 0, so the logged report is what sets
  // the stray apart.
  EXPECT_EQ(CallCdecl(sub_00017090, {a}), 0u);
  EXPECT_EQ(CallCdecl(sub_00017090, {p}), 0u);
  // Moving the stray away leaves the real list alone.
  CallCdecl(sub_00017600, {stray, 0});
  // The stray counts as first in the list, yet removing it must not overwrite the parent's
  // first-child link, or a would be lost.
  EXPECT_EQ(guest::Read32(p + kFirstChild), a);
  EXPECT_EQ(guest::Read32(stray + kParent), 0u);
}

TEST_F(NodeTree, DrawingNodeIsHeldWithAReference) {
  const uint32_t a = NewNode(), b = NewNode();
  CallCdecl(sub_00017660, {a});
  EXPECT_EQ(Refs(a), 1);
  // Replacing the drawing node gives back the reference on a and takes one on b. Without that,
  // each change of node would leave a count behind.
  CallCdecl(sub_00017660, {b});
  EXPECT_EQ(Refs(a), 0);
  EXPECT_EQ(CallCdecl(sub_00017130), b);
  CallCdecl(sub_00017660, {0});
  EXPECT_EQ(Refs(b), 0);
  EXPECT_EQ(CallCdecl(sub_00017130), 0u);
}

TEST_F(NodeTree, ClassResetForgetsTheClassGlobals) {
  guest::Write32(kNodeClassOverride, kSceneNodeClass);
  guest::Write32(kPropertyHandlers, 0x1111);
  // The value is not a real node, so the reset has to zero the field without releasing what it
  // names. The exact match on the log below allows one call, the base reset.
  guest::Write32(kDrawingNode, 0x2222);
  CallCdecl(sub_000171F0, {kSceneNodeClass});
  EXPECT_EQ(guest::Read32(kNodeClassOverride), 0u);
  EXPECT_EQ(guest::Read32(kPropertyHandlers), 0u);
  EXPECT_EQ(guest::Read32(kDrawingNode), 0u);
  EXPECT_THAT(Calls(), ElementsAre("base reset(" + Hex(kSceneNodeClass) + ")"));
}

TEST_F(NodeTree, NewNodeHasUnitScaleAndIsDirty) {
  const uint32_t n = CallCdecl(sub_00017110);
  EXPECT_EQ(guest::Read32(n + kFlags), kDirty);
  EXPECT_THAT(Get(n + kScale, 3), ElementsAre(1, 1, 1));
  EXPECT_EQ(guest::Read32(n), kSceneNodeClass);
  // sub_00017100 reads a node's flags and answers 0 for a null node.
  EXPECT_EQ(CallCdecl(sub_00017100, {n}), kDirty);
  EXPECT_EQ(CallCdecl(sub_00017100, {0}), 0u);
}

}  // namespace
}  // namespace scene_test
