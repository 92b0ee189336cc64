// The tree walks: visit positions and pruning, restart masks, the apply walk
// over parallel record trees, the update walk's end-of-animation handlers
// and the draw walk's passes through shared subtrees.
#include "tests/game-scene/animation_fixture.h"
#include "tests/harness/stand_ins.h"

namespace scene_test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;

// Checks guest tree walks by building small trees in guest memory, running one walk with CallCdecl
// and looking at what it left behind. Results show in three places: fields read back from the
// nodes, the text log in Calls(), and file-level vectors filled by callbacks placed at guest
// addresses. Those vectors outlive a test, so the tests that append to them clear them first.
// Invented controller values are set back to zero before sub_000174E0 receives the tree.
class SceneWalks : public AnimationTest {
 protected:
  // A running value node with one track on `channel`, ending at `end`.
  uint32_t RunningValueNode(float end, uint8_t channel = 7) {
    const uint32_t track = TrackTemplate(Stream({0x11, 0, 0, 0, 0, 0, 0, 0, 0, 100}), 10, channel);
    const uint32_t n = CallCdecl(sub_00011900, {NodeTemplate(0, end, track)});
    // A node fresh from creation is idle and would not be counted by an update walk. The restart
    // at time 0 is what makes it run, and its first update still counts as time 0.
    CallCdecl(sub_00011070, {n, guest::F(0)});
    return n;
  }
};

struct Visited {
  uint32_t node, argument, position;
  bool operator==(const Visited&) const = default;
};
std::vector<Visited> s_visited;
uint32_t s_prune = 0;

// Logs the visit before it looks at s_prune, so the pruned node itself still appears in the list.
// The flag is set while the walk is in progress, which takes effect only if the walk reads a
// node's flags after the callback returns.
void Visitor(X86Context& ctx, uint8_t*) {
  const uint32_t node = guest::Arg(ctx, 0);
  s_visited.push_back({node, guest::Arg(ctx, 1), guest::Arg(ctx, 2)});
  if (node == s_prune)
    guest::Write32(node + kFlags, guest::Read32(node + kFlags) | kSharedChildren);
  guest::Return(ctx);
}

TEST_F(SceneWalks, VisitGivesPositionsAndACallbackMayPrune) {
  s_visited.clear();
  RegisterGuest(0x13B700, Visitor);
  const uint32_t r = NewNode();
  const uint32_t a = NewNode(r), b = NewNode(r), c = NewNode(r);
  const uint32_t a1 = NewNode(a), b1 = NewNode(b);
  s_prune = b;
  CallCdecl(sub_00016E70, {r, 0x13B700, 0x55});
  // Position 0 is the root, 1 a first child and 2 a later sibling: b and c both get 2, and a1 gets
  // 1 again one level down. The 0x55 reaches each call unchanged.
  EXPECT_THAT(s_visited, ElementsAre(Visited{r, 0x55, 0}, Visited{a, 0x55, 1}, Visited{a1, 0x55, 1},
                                     Visited{b, 0x55, 2}, Visited{c, 0x55, 2}));
  EXPECT_THAT(s_visited, Not(Contains(Visited{b1, 0x55, 1})));
  // Without a callback the walk still runs; a null node ends it.
  CallCdecl(sub_00016E70, {r, 0, 0});
  CallCdecl(sub_00016E70, {0, 0x13B700, 0});
  EXPECT_EQ(s_visited.size(), 5u);
}

TEST_F(SceneWalks, RestartMaskSelectsWhatRestarts) {
  struct Case {
    uint32_t mask;
    bool value_nodes;
  };
  // 2047 has its low eleven bits set, 0x7E has bits 1 to 6 and 0x01 has bit 0 alone. Value nodes
  // restart in the first and last case, so bit 0 is the one that selects them.
  for (const Case c : {Case{2047, true}, Case{0x7E, false}, Case{0x01, true}}) {
    SCOPED_TRACE(c.mask);
    Calls().clear();
    const uint32_t r = NewNode();
    const uint32_t k = NewNode(r, kAttachedNotOwned);
    for (const uint32_t n : {r, k}) {
      guest::Write32(n + kValueNode, CallCdecl(sub_00011900, {NodeTemplate(0, 5)}));
      guest::Write32(n + kControllers, 0x600 + n % 0x100);
    }
    guest::Write32(r + kAttached, 0xA77);
    guest::Write32(k + kAttached, 0xB77);
    if (c.mask == 2047) {
      CallCdecl(sub_00016F70, {r, guest::F(2)});
    } else {
      CallCdecl(sub_00016F20, {r, guest::F(2), c.mask});
    }
    for (const uint32_t n : {r, k}) {
      const uint32_t flags = guest::Read32(guest::Read32(n + kValueNode));
      // Comparing two bools covers both outcomes. The flags must equal kRestarted exactly, so an
      // idle bit left over from creation would fail the selected case.
      EXPECT_EQ(flags == values::kRestarted, c.value_nodes);
      EXPECT_THAT(Calls(), Contains("restart controllers(" + Hex(0x600 + n % 0x100) + "," +
                                    Hex(guest::F(2)) + "," + Hex(c.mask) + ")"));
    }
    // The borrowed draw list of k is not restarted.
    EXPECT_THAT(Calls(),
                Contains("restart list(A77," + Hex(guest::F(2)) + "," + Hex(c.mask) + ")"));
    EXPECT_THAT(Calls(), Not(Contains(testing::StartsWith("restart list(B77"))));
    for (const uint32_t n : {r, k}) guest::Write32(n + kControllers, 0);
    CallCdecl(sub_000174E0, {r});
  }
}

TEST_F(SceneWalks, ApplyWithoutValueRecordsStillBindsTheAttachedObjects) {
  const uint32_t r = NewNode(0, kInheritScale);
  const uint32_t k1 = NewNode(r), k2 = NewNode(r);
  guest::Write32(r + kAttached, 0xA0);
  guest::Write32(k1 + kAttached, 0xA1);
  guest::Write32(k2 + kAttached, 0xA2);
  // These records carry the first child at +0, the next sibling at +4 and the data at +8. d1 leads
  // to e1 and e1 to e1b, matching r with its children k1 and k2, while d2 has no child.
  const uint32_t e1b = Alloc(12), e1 = Alloc(12), d1 = Alloc(12), d2 = Alloc(12);
  guest::Write32(d1, e1);
  guest::Write32(d1 + 8, 0xD1);
  guest::Write32(d2 + 8, 0xD2);
  guest::Write32(e1 + 4, e1b);
  guest::Write32(e1 + 8, 0xE1);
  guest::Write32(e1b + 8, 0xE1B);
  CallCdecl(sub_000180D0, {r, 0, d1, d2});
  EXPECT_THAT(Calls(),
              ElementsAre("bind data(A0,D1,D2)", "bind data(A1,E1,0)", "bind data(A2,E1B,0)"));
  EXPECT_EQ(guest::Read32(r + kValueNode), 0u);
  EXPECT_EQ(guest::Read32(r + kFlags) & kInheritScale, kInheritScale);
  CallCdecl(sub_000174E0, {r});
}

TEST_F(SceneWalks, ApplyReplacesValueNodesAndControllerValuesAndScaleInheritance) {
  const uint32_t r = NewNode(0, kInheritScale);
  const uint32_t k = NewNode(r);
  guest::Write32(r + kValueNode, CallCdecl(sub_00011900, {NodeTemplate(0, 1)}));
  guest::Write32(r + kControllers, 0xC0);
  const uint32_t tracks =
      TrackTemplate(Stream({0}), 1, 5, 0,
                    TrackTemplate(Stream({0}), 1, 12, 0, TrackTemplate(Stream({0}), 1, 12)));
  const uint32_t s_child = Alloc(20), s = Alloc(20);
  guest::Write32(s + walks::kRecordFirstChild, s_child);
  guest::Write32(s + walks::kRecordData, NodeTemplate(0, 8, tracks));
  guest::Write32(s + walks::kRecordControllers, 0x5151);
  // Option 0 takes scale inheritance away from r, which starts with it; option 1 on the child
  // record leaves k with the flag.
  guest::Write8(s + walks::kRecordOptions, 0);
  guest::Write32(s_child + walks::kRecordData, NodeTemplate(0, 9));
  guest::Write8(s_child + walks::kRecordOptions, 1);
  CallCdecl(sub_000180D0, {r, s, 0, 0});

  const uint32_t vn = guest::Read32(r + kValueNode);
  EXPECT_EQ(guest::ReadF32(vn + values::kEnd), 8.0f);
  std::vector<int> channels;
  for (uint32_t t = guest::Read32(vn + values::kTracks); t; t = guest::Read32(t)) {
    channels.push_back(guest::Read8(t + values::kChannel));
  }
  // Neither the template order 5, 12, 12 nor its reverse, so a change in how tracks are linked
  // shows up here.
  EXPECT_THAT(channels, ElementsAre(12, 5, 12));
  // Three value nodes were created, one by hand and two by the walk, so two in use means one went
  // back to the pool.
  EXPECT_EQ(game::pools::Pool{values::kNodePool}.in_use(), 2u);  // the old one is gone
  EXPECT_EQ(guest::ReadF32(guest::Read32(k + kValueNode) + values::kEnd), 9.0f);
  EXPECT_THAT(Calls(), Contains("bind controllers(C0,5151)"));
  EXPECT_EQ(guest::Read32(r + kFlags) & kInheritScale, 0u);
  EXPECT_EQ(guest::Read32(k + kFlags) & kInheritScale, kInheritScale);
  guest::Write32(r + kControllers, 0);
  CallCdecl(sub_000174E0, {r});
}

std::vector<uint32_t> s_handlers;
void EndHandlerA(X86Context& ctx, uint8_t*) {
  s_handlers.push_back(1);
  guest::Return(ctx);
}
void EndHandlerB(X86Context& ctx, uint8_t*) {
  s_handlers.push_back(2);
  guest::Return(ctx);
}

TEST_F(SceneWalks, EndHandlersRunOnlyWhenEveryRunningValueNodeFinished) {
  s_handlers.clear();
  RegisterGuest(0x13B710, EndHandlerA);
  RegisterGuest(0x13B720, EndHandlerB);
  const uint32_t second = Alloc(8), first = Alloc(8);
  // A handler record holds the next record at +0 and the function's guest address at +4. The list
  // starts at first, which gives the order 1, 2.
  guest::Write32(first, second);
  guest::Write32(first + 4, 0x13B710);
  guest::Write32(second + 4, 0x13B720);
  guest::Write32(values::kFinishedHandlers, first);

  const uint32_t r = NewNode();
  const uint32_t k = NewNode(r);
  const uint32_t late = NewNode(r);
  // A tree without value nodes calls nothing.
  CallCdecl(sub_00018660, {r});
  EXPECT_THAT(s_handlers, IsEmpty());

  guest::Write32(r + kValueNode, RunningValueNode(1));
  guest::Write32(k + kValueNode, RunningValueNode(1));
  guest::Write32(late + kValueNode, RunningValueNode(2));
  CallCdecl(sub_00018660, {r});  // time 0: all run
  CallCdecl(sub_00018660, {r});  // time 1: two finish, one runs
  EXPECT_THAT(s_handlers, IsEmpty());
  EXPECT_EQ(guest::Read32(values::kNodesFinished), 2u);
  CallCdecl(sub_00018660, {r});  // time 2: the last finishes alone
  // This needs counters that start again with each walk: a running count kept from the previous
  // update would still block the handlers.
  EXPECT_THAT(s_handlers, ElementsAre(1, 2));
  CallCdecl(sub_00018660, {r});  // all idle: nothing counted, nothing called
  EXPECT_THAT(s_handlers, ElementsAre(1, 2));
  CallCdecl(sub_000174E0, {r});
}

TEST_F(SceneWalks, UpdateRunsControllersAndTheOwnedDrawListsMembers) {
  const uint32_t r = NewNode();
  const uint32_t k = NewNode(r, kEmitter);
  const uint32_t member2 = Alloc(24), member = Alloc(24);
  guest::Write32(member + 4, member2);
  guest::Write32(member + 8, 0x30);
  guest::Write32(member + 12, 0x31);
  guest::Write32(member2 + 8, 0x40);
  guest::Write32(member2 + 12, 0x41);
  guest::Write32(r + kAttached, member);
  guest::Write32(r + kControllers, 0xC1);
  guest::Write32(k + kAttached, Alloc(24));
  CallCdecl(sub_00018660, {r});
  // The root's controllers come first, then its members in list order with meshes before the
  // model, then the child. k has no controllers but the call is still made, with 0.
  EXPECT_THAT(Calls(), ElementsAre("controllers(C1)", "meshes(31)", "model(30)", "meshes(41)",
                                   "model(40)", "controllers(0)"));
  guest::Write32(r + kControllers, 0);
  guest::Write32(r + kAttached, 0);
  guest::Write32(k + kAttached, 0);
  CallCdecl(sub_000174E0, {r});
}

std::vector<uint32_t> s_events;
void EventHook(X86Context& ctx, uint8_t*) {
  s_events.push_back(guest::Arg(ctx, 1));
  guest::Return(ctx);
}

TEST_F(SceneWalks, DrawWalkFollowsPassFlagsSummariesAndSharedSubtrees) {
  s_events.clear();
  const uint32_t r = NewNode(0, draw::kPass1 | 0x10000000);
  SetWorld(r, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
  guest::Write32(r + kAttached, Item(0x2));
  // Not drawn itself, but its summary leads to a drawn child.
  const uint32_t summary = NewNode(r, 0x10000000);
  // Has an item as well, so its absence from the draws comes from the missing kPass1 and not from
  // having nothing to draw.
  guest::Write32(summary + kAttached, Item(0x2));
  const uint32_t leaf = NewNode(summary, draw::kPass1);
  SetWorld(leaf, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
  const uint32_t leaf_item = Item(0x2);
  guest::Write32(leaf + kAttached, leaf_item);
  // A hidden shared subtree: nothing below it draws.
  const uint32_t shared = NewNode(r, kSharedChildren | kHidden | draw::kPass1);
  const uint32_t borrowed = NewNode(shared, draw::kPass1);
  guest::Write32(borrowed + kAttached, Item(0x2));
  // A shared subtree without a child draws nothing.
  NewNode(r, kSharedChildren | draw::kPass1);
  // A hidden emitter is still handed on: its events fire.
  const uint32_t emitter = NewNode(r, kEmitter | kHidden | draw::kPass1);
  const uint32_t event = Alloc(8);
  // 9 shifted by 6 is 0x240, so the word is 0x80000243. The hook must receive the 3 that sits
  // below bit 6.
  guest::Write32(event + 4, 0x80000000u | (9 << 6) | 3);
  guest::Write32(emitter + kAttached, event);
  RegisterGuest(0x13B730, EventHook);
  guest::Write32(draw::kEventHook, 0x13B730);

  CallCdecl(sub_00018F70, {r, 0, 1, 0x77});
  std::vector<std::string> draws;
  for (const std::string& c : Calls()) {
    if (c.rfind("draw(", 0) == 0) draws.push_back(c.substr(0, c.find(',')));
  }
  EXPECT_THAT(draws,
              ElementsAre("draw(" + Hex(guest::Read32(r + kAttached)), "draw(" + Hex(leaf_item)));
  EXPECT_THAT(s_events, ElementsAre(3u));
  for (const uint32_t n : {r, summary, leaf, borrowed, emitter}) guest::Write32(n + kAttached, 0);
}

std::vector<float> s_model_view;
void KeepModelView(X86Context& ctx, uint8_t*) {
  s_model_view.resize(12);
  guest::ReadBytes(guest::Arg(ctx, 2), s_model_view.data(), 48);
  guest::Return(ctx);
}

TEST_F(SceneWalks, SharedSubtreeIsDrawnWhereItsOwnerStands) {
  harness::StandIn(0x155D0, KeepModelView);
  const uint32_t owner = NewNode(0, kSharedChildren | draw::kPass1);
  SetWorld(owner, {1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0});
  const uint32_t root = NewNode(0, draw::kPass1);  // the borrowed subtree's root
  SetWorld(root, {0, -1, 0, 3, 1, 0, 0, 4, 0, 0, 1, 0});
  guest::Write32(root + kAttached, Item(0x2));
  // Linked by hand, so the owner points at root while root has no parent.
  guest::Write32(owner + kFirstChild, root);
  const uint32_t view = Put({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -5});
  CallCdecl(sub_00018F70, {owner, view, 1, 0});
  // Owner and view alone: 10 on x from the owner and -5 on z from the view. The root's quarter
  // turn and its offset of 3, 4 would show here if its own matrix were used.
  EXPECT_THAT(s_model_view, ElementsAre(1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, -5));
  guest::Write32(owner + kFirstChild, 0);
  guest::Write32(root + kAttached, 0);
}

}  // namespace
}  // namespace scene_test
