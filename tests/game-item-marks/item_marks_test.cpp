// Marking the objects attached to scene nodes and model nodes.
#include <gmock/gmock.h>

#include "game/item_marks/item_marks.h"
#include "tests/harness/guest_test.h"
#include "tests/harness/stand_ins.h"

// Checks the routines that set and clear kMark in the objects hung on scene nodes and model nodes.
// SetUp lays out a small scene tree, an instance and three model nodes in guest memory, and Walk
// stands in for the subtree walk at 0x16E70. Object() gives its word the start value 0x11 and
// records the object in objects_, so a test can show that marking followed by unmarking restores
// the words exactly.
STAND_IN_ROUTINE(00016E70)

namespace {

using namespace game::item_marks;

// The scene tree's pre-order walk as its owner describes it: callback(node,
// argument, position) for every node, children skipped under flag 0x1000.
void Walk(X86Context& ctx, uint32_t node, uint32_t callback, uint32_t argument, uint32_t position) {
  // The callback runs before the flag test, so a node with 0x1000 is itself visited and just its
  // children are passed over.
  guest::CallAddress(ctx, callback, {node, argument, position});
  if (guest::Read16(node + 20) & 0x1000) return;
  // The start node gets position 0, a first child 1 and later siblings 2.
  uint32_t pos = 1;
  for (uint32_t child = guest::Read32(node + 16); child != 0; child = guest::Read32(child + 8)) {
    Walk(ctx, child, callback, argument, pos);
    pos = 2;
  }
}

class ItemMarks : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    // The scene's subtree walk.
    harness::StandIn(0x16E70, [](X86Context& ctx, uint8_t*) {
      Walk(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2), 0);
      guest::Return(ctx);
    });
    at_ = Scratch();
    // root -> {plain, flag 0x4000, flag 0x20, flag 0x1000 -> {hidden child}}
    root_ = Node(0);
    const uint32_t plain = Node(0), f4000 = Node(0x4000), f20 = Node(0x20), f1000 = Node(0x1000);
    hidden_ = Node(0);
    Link(root_, {plain, f4000, f20, f1000});
    Link(f1000, {hidden_});
    // Tests rely on this order: expected[] follows it entry by entry, and nodes_[4] is the 0x1000
    // node.
    nodes_ = {root_, plain, f4000, f20, f1000, hidden_};
    instance_ = Alloc(300);
    guest::Write32(instance_ + kInstanceRoot, root_);
    model_nodes_ = Alloc(3 * kModelNodeSize);
    guest::Write32(instance_ + kInstanceNodes, model_nodes_);
    guest::Write32(model_nodes_ + kModelNodeSize * 2 + kModelNodeScene, f1000);
    own_object_ = Object();
    guest::Write32(model_nodes_ + kModelNodeSize * 2 + kModelNodeItems,
                   Element(own_object_, Element(0, 0)));
  }
  uint32_t Alloc(uint32_t bytes) {
    const uint32_t a = at_;
    guest::Fill(a, 0, bytes);
    at_ += (bytes + 15) & ~15u;
    return a;
  }
  uint32_t Object() {
    const uint32_t o = Alloc(8);
    guest::Write32(o + 4, 0x11);
    objects_.push_back(o);
    return o;
  }
  uint32_t Element(uint32_t object, uint32_t next) {
    const uint32_t e = Alloc(12);
    guest::Write32(e + 4, next);
    guest::Write32(e + 8, object);
    return e;
  }
  // A scene node with two items, one of them empty.
  uint32_t Node(uint16_t flags) {
    const uint32_t n = Alloc(132);
    guest::Write16(n + 20, flags);
    // The second element has a null object, so a routine that follows the list must step over it.
    guest::Write32(n + 24, Element(Object(), Element(0, 0)));
    return n;
  }
  void Link(uint32_t parent, std::initializer_list<uint32_t> children) {
    uint32_t prev = 0;
    for (uint32_t c : children) {
      // The first child hangs from the parent, later ones from the sibling before. The last
      // sibling link stays 0 from Alloc's fill, which ends Walk's loop.
      guest::Write32(prev ? prev + 8 : parent + 16, c);
      prev = c;
    }
  }
  bool Marked(uint32_t node) const {
    return guest::Read32(guest::Read32(guest::Read32(node + 24) + 8) + 4) & kMark;
  }

  uint32_t at_ = 0, root_ = 0, hidden_ = 0, instance_ = 0, model_nodes_ = 0, own_object_ = 0;
  std::vector<uint32_t> nodes_, objects_;
};

TEST_F(ItemMarks, TheSubtreeWalkMarksAllButTheFlaggedNodesAndWhatLiesBelow0x1000) {
  CallCdecl(sub_00075740, {instance_});
  const bool expected[] = {true, true, false, false, true, false};
  for (size_t i = 0; i < nodes_.size(); ++i) EXPECT_EQ(Marked(nodes_[i]), expected[i]) << i;
  EXPECT_EQ(guest::Read32(guest::Read32(guest::Read32(root_ + 24) + 8) + 4), 0x11 | kMark);
  CallCdecl(sub_00075760, {instance_});
  for (uint32_t o : objects_) EXPECT_EQ(guest::Read32(o + 4), 0x11u);
}

TEST_F(ItemMarks, ModelNodeFormsStartAtItsSceneNodeOrTakeItsOwnItems) {
  // Model node 2 points at the 0x1000 node, so the walk marks that node, stops above hidden_ and
  // never reaches the root.
  CallCdecl(sub_00075780, {instance_, 2});
  EXPECT_TRUE(Marked(nodes_[4]));
  EXPECT_FALSE(Marked(root_));
  EXPECT_FALSE(Marked(hidden_));
  CallCdecl(sub_000757E0, {instance_, 2});  // no flag test for the model node's own list
  EXPECT_EQ(guest::Read32(own_object_ + 4), 0x11 | kMark);
  CallCdecl(sub_00075820, {instance_, 2});
  CallCdecl(sub_000757B0, {instance_, 2});
  for (uint32_t o : objects_) EXPECT_EQ(guest::Read32(o + 4), 0x11u);
}

TEST_F(ItemMarks, ANullInstanceDoesNothing) {
  for (X86Function f :
       {sub_00075740, sub_00075760, sub_00075780, sub_000757B0, sub_000757E0, sub_00075820}) {
    // The first two routines are called with just an instance elsewhere; under cdecl the caller
    // removes the arguments, so the extra 2 does no harm.
    CallCdecl(f, {0, 2});
  }
  for (uint32_t o : objects_) EXPECT_EQ(guest::Read32(o + 4), 0x11u);
}

TEST_F(ItemMarks, OneNodeMarksAndUnmarksUnderTheSameCondition) {
  struct Case {
    uint16_t flags;
    bool marked;
  };
  for (const Case& c :
       {Case{0, true}, Case{0x4000, false}, Case{0x20, false}, Case{0x1000, true}}) {
    guest::Write16(root_ + 20, c.flags);
    CallCdecl(sub_000756C0, {root_});
    EXPECT_EQ(Marked(root_), c.marked) << c.flags;
    // Marking with clear flags guarantees a mark to remove. With 0x4000 restored, unmarking is
    // refused too and the mark stays, hence !c.marked; the last unmark, again with clear flags,
    // resets the object for the next case.
    guest::Write16(root_ + 20, 0);
    CallCdecl(sub_000756C0, {root_});
    guest::Write16(root_ + 20, c.flags);
    CallCdecl(sub_00075700, {root_});
    EXPECT_EQ(Marked(root_), !c.marked) << c.flags;
    guest::Write16(root_ + 20, 0);
    CallCdecl(sub_00075700, {root_});
  }
}

}  // namespace
