// EntryWalk with handlers that create, destroy and relink while it runs, and
// EntryRelink's link cases.
#include <gmock/gmock.h>

#include "tests/game-entries/entry_fixture.h"
#include "tests/harness/stand_ins.h"

// Runs the walk over registered nodes with handlers that log their names and may change the lists
// under it, and checks the link cases of relinking. A walk goes through the walk lists by number,
// and in each through the nodes in the order of their entries. Requests that a handler makes for
// its own entry or node are recorded and served after it returns, while changes to others happen
// at once. Each node carries a phase that follows the walk's, skipped nodes included.
STAND_IN_ROUTINE(000272D0)

namespace {

using game::entries::Entry;
using game::entries::Node;
using testing::ElementsAre;

class EntryWalk : public testing_entries::EntryListsTest {
 protected:
  // A frame handler that logs `name` and then runs `extra`.
  uint32_t Handler(const std::string& name, std::function<void(X86Context&)> extra = {}) {
    // The name and extra are copied into the closure, which runs long after this call has
    // returned.
    return Routine([this, name, extra](X86Context& ctx, uint32_t, uint32_t) {
      calls_.push_back(name);
      if (extra) extra(ctx);
    });
  }
  uint32_t Node_(uint32_t entry, const std::string& name, uint8_t walk,
                 std::function<void(X86Context&)> extra = {}) {
    return Register(entry, Handler(name, std::move(extra)), walk);
  }
  void RunWalk() {
    // Clearing the log first lets each expectation describe a single walk.
    calls_.clear();
    CallCdecl(sub_000274B0);
  }
  game::pools::Pool NodePool() const { return {game::entries::kNodePool}; }
};

TEST_F(EntryWalk, ListsRunInOrderAndAnEntrysNodesInRegistrationOrder) {
  // Creation and registration orders both differ from the expected run order, so neither can pass
  // for it by chance.
  const uint32_t late = Create(1, 9, 0), early = Create(2, 2, 0), same = Create(3, 2, 0);
  Node_(late, "late", 0);
  Node_(same, "same", 0);
  Node_(early, "early 1", 0);
  Node_(early, "early 2", 0);
  Node_(late, "walk 3", 3);
  Node_(early, "walk 1", 1);
  RunWalk();
  EXPECT_THAT(calls_, ElementsAre("early 1", "early 2", "same", "late", "walk 1", "walk 3"));
  RunWalk();
  EXPECT_EQ(calls_.size(), 6u);
}

TEST_F(EntryWalk, ANodeRegisteredByAHandlerAfterTheRunningOneRunsInTheSameWalk) {
  const uint32_t a = Create(1, 0, 0), b = Create(2, 1, 0);
  const uint32_t b_handler = Handler("b");
  Node_(a, "a", 0, [&](X86Context& ctx) {
    // The guard registers b's node once; without it the second walk would add another and log b
    // twice.
    if (Entry{b}.nodes() == 0) guest::Call(ctx, sub_000283B0, {b, b_handler, 0});
  });
  RunWalk();
  EXPECT_THAT(calls_, ElementsAre("a", "b"));
  RunWalk();
  EXPECT_THAT(calls_, ElementsAre("a", "b"));
}

TEST_F(EntryWalk, AHandlerDestroyingItsOwnEntryIsServedAfterItReturns) {
  const uint32_t a = Create(1, 0, 0), b = Create(2, 0, 0), c = Create(3, 0, 0);
  CallCdecl(sub_00028510, {b, 1, Routine(Record("cleanup")), 5});
  Node_(a, "a", 0);
  Node_(b, "b", 0, [&](X86Context& ctx) {
    guest::Call(ctx, sub_00028000, {b});
    EXPECT_THAT(List(0), ElementsAre(a, b, c));  // still there while it runs
    // Only "a" and "b" are logged so far, which shows that the cleanup has not run yet.
    EXPECT_TRUE(calls_.size() == 2);
    guest::Call(ctx, sub_000280A0, {0, b, 5, 0, 0});  // dropped: destroy outranks it
  });
  Node_(b, "b later", 2);
  Node_(c, "c", 0);
  const uint32_t nodes_in_use = NodePool().in_use();
  RunWalk();
  EXPECT_THAT(calls_, ElementsAre("a", "b", "cleanup(5)", "c"));
  EXPECT_THAT(List(0), ElementsAre(a, c));
  EXPECT_TRUE(List(5).empty());
  EXPECT_TRUE(WalkList(2).empty());
  // Both nodes of b are freed with it, including the one in walk list 2 that did not get its turn.
  EXPECT_EQ(NodePool().in_use(), nodes_in_use - 2);
  EXPECT_EQ(guest::Read32(game::entries::kRequests), 0u);
  EXPECT_EQ(guest::Read32(game::entries::kRunningEntry), 0u);
  EXPECT_EQ(guest::Read32(game::entries::kRunningNode), 0u);
}

TEST_F(EntryWalk, DestroyingItsOwnNodeTwiceFreesItOnce) {
  const uint32_t a = Create(1, 0, 0);
  // Captured by reference, because the handler needs its own node's address and that exists only
  // after registration.
  uint32_t node = 0;
  node = Node_(a, "a", 0, [&](X86Context& ctx) {
    guest::Call(ctx, sub_000283F0, {node});
    guest::Call(ctx, sub_000283F0, {node});
  });
  const uint32_t other = Node_(a, "a2", 0);
  const uint32_t in_use = NodePool().in_use(), free = NodePool().free();
  RunWalk();
  EXPECT_THAT(calls_, ElementsAre("a", "a2"));
  EXPECT_EQ(NodePool().in_use(), in_use - 1);
  EXPECT_EQ(NodePool().free(), free + 1);
  EXPECT_EQ(NodePool().free_head(), node);
  EXPECT_NE(guest::Read32(node), node);  // not pushed twice onto the free list
  // The newest node heads the chain, so with the older one gone a2 is the head and has no
  // successor.
  EXPECT_EQ(Entry{a}.nodes(), other);
  EXPECT_EQ(Node{other}.chain_next(), 0u);
}

TEST_F(EntryWalk, DestroyingTheFollowingNodeContinuesAfterIt) {
  const uint32_t a = Create(1, 0, 0), b = Create(2, 0, 0), c = Create(3, 0, 0);
  uint32_t b_node = 0;
  // The freed node is the very one the walk would go to next, so its continuation has to move on
  // to c's node.
  Node_(a, "a", 0, [&](X86Context& ctx) { guest::Call(ctx, sub_000283F0, {b_node}); });
  b_node = Node_(b, "b", 0);
  Node_(c, "c", 0);
  RunWalk();
  EXPECT_THAT(calls_, ElementsAre("a", "c"));
}

// Entry a moves to list 3 once a1 returns, which puts a1 and a2 behind b in walk list 0. The walk
// then meets a1 again and must pass over it, while a2, not yet run, is called there. In walk list
// 2, c from list 2 now comes before a3 from list 3.
TEST_F(EntryWalk, ASelfRelinkRunsEveryNodeOnceAtItsNewPlace) {
  const uint32_t a = Create(1, 0, 0), b = Create(2, 1, 0), c = Create(3, 2, 0);
  bool relinked = false;
  const uint32_t a1 = Node_(a, "a1", 0, [&](X86Context& ctx) {
    if (relinked) return;
    relinked = true;
    guest::Call(ctx, sub_000280A0, {0, a, 3, 7, 0});
    EXPECT_EQ(Entry{a}.list(), 0);  // recorded, not done
  });
  const uint32_t a2 = Node_(a, "a2", 0);
  Node_(b, "b", 0);
  Node_(c, "c", 2);
  const uint32_t a3 = Node_(a, "a3", 2);
  RunWalk();
  EXPECT_THAT(calls_, ElementsAre("a1", "b", "a2", "c", "a3"));
  EXPECT_THAT(List(3), ElementsAre(a));
  EXPECT_EQ(Entry{a}.priority(), 7);
  EXPECT_EQ(WalkList(0).back(), a2);
  EXPECT_EQ(WalkList(0)[1], a1);
  EXPECT_EQ(WalkList(2).back(), a3);
  EXPECT_EQ(Entry{a}.nodes(), a3);  // the chain keeps its order, newest first
  EXPECT_EQ(Node{a3}.chain_next(), a2);
  EXPECT_EQ(Node{a2}.chain_next(), a1);
  RunWalk();
  EXPECT_THAT(calls_, ElementsAre("b", "a1", "a2", "c", "a3"));
}

TEST_F(EntryWalk, SkippedNodesAreNotCalledButTheirPhaseAdvances) {
  const uint32_t a = Create(1, 0, 0);
  const Node skipped{Node_(a, "skipped", 0)};
  Node_(a, "runs", 0);
  // Bit 1 of the state marks the node as skipped, and bits 2 and 3 hold the phase: a new node has
  // 0x0C, so this makes 0x0E and the phase still reads 3.
  skipped.state() = static_cast<uint8_t>(skipped.state() | 2);
  EXPECT_EQ(skipped.phase(), 3u);
  for (uint32_t walk = 1; walk <= 4; ++walk) {
    RunWalk();
    EXPECT_THAT(calls_, ElementsAre("runs"));
    // The phase takes 1, 2, 0 and 1 over the four walks, so the starting value 3 matches none of
    // them.
    EXPECT_EQ(skipped.phase(), walk % 3);
    EXPECT_EQ(guest::Read32(game::entries::kPhase), walk % 3);
  }
}

TEST_F(EntryWalk, RegistrationFillsTheNodeAndFailsCleanlyWithoutPool) {
  const uint32_t a = Create(1, 4, 0);
  const uint32_t handler = Handler("h");
  // 0x102 keeps only its low byte, so the node goes into walk list 2.
  const Node node{CallCdecl(sub_000283B0, {a, handler, 0x102})};  // the walk list is a byte
  EXPECT_EQ(node.walk_list(), 2);
  EXPECT_EQ(node.entry(), a);
  EXPECT_EQ(node.handler(), handler);
  EXPECT_EQ(node.state() & 0x0F, 0x0C);
  EXPECT_EQ(guest::Read32(game::entries::kWalkCells) == 0, false);
  // As the only node of primary list 4 in walk list 2, it is also the last, which is what a cell
  // records.
  EXPECT_EQ(uint32_t(game::entries::Cell(2, 4)), node.at);

  NodePool().flags() = game::pools::kLimitInUse;
  // With the maximum set to the present count, the next allocation fails while existing nodes stay
  // valid.
  NodePool().maximum() = NodePool().in_use();
  EXPECT_EQ(Register(a, handler, 1), 0u);
  EXPECT_TRUE(WalkList(1).empty());
  // A failed registration must leave the entry's chain as it was.
  EXPECT_EQ(Entry{a}.nodes(), node.at);
}

TEST_F(EntryWalk, RelinkModesFollowTheImagesCaseTable) {
  const uint32_t x = Create(1, 0, 2), y = Create(2, 0, 4), moved = Create(3, 1, 0);
  CallCdecl(sub_000280A0, {3, moved, 0, 9, x});  // directly before x, whatever the priority
  EXPECT_THAT(List(0), ElementsAre(moved, x, y));
  EXPECT_TRUE(List(1).empty());
  CallCdecl(sub_000280A0, {2, moved, 0, 9, y});
  EXPECT_THAT(List(0), ElementsAre(x, y, moved));
  // Priority 2 equals x's, and mode 1 goes ahead of equals, so the entry leads the list.
  CallCdecl(sub_000280A0, {1, moved, 0, 2, 0});
  EXPECT_THAT(List(0), ElementsAre(moved, x, y));
  // The same priority in mode 0 goes behind x but stays before y, whose priority is 4.
  CallCdecl(sub_000280A0, {0, moved, 0, 2, 0});
  EXPECT_THAT(List(0), ElementsAre(x, moved, y));

  // The table decides: mode 0 naming the third case links after the reference.
  WriteTable(game::entries::kRelinkCases, {0x28180, 0x28100, 0x28140, 0x281C0});
  // Mode 0 normally ignores the reference, so landing right after y shows that the case was taken
  // from the table.
  CallCdecl(sub_000280A0, {0, moved, 0, 0, y});
  EXPECT_THAT(List(0), ElementsAre(x, y, moved));

  // An entry outside the routine is someone else's code, reached by dispatch
  // in place of the routine's own rest.
  const uint32_t elsewhere = Handler("elsewhere");
  // Slots are four bytes wide, so this replaces the case for mode 1, the mode used in the next
  // call.
  guest::Write32(game::entries::kRelinkCases + 4, elsewhere);
  CallCdecl(sub_000280A0, {1, moved, 0, 0, 0});
  EXPECT_THAT(calls_, ElementsAre("elsewhere"));
}

}  // namespace
