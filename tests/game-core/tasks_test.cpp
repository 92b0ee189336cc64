// The task manager: the ring, creation and deletion, the walks and messages,
// and what handlers may do to the ring while a walk runs.
#include <gmock/gmock.h>

#include <functional>
#include <map>

#include "game/tasks/task_ring.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_function.h"
#include "tests/game-core/fake_heap.h"
#include "tests/harness/guest_test.h"

namespace {

using namespace tasks;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives the guest task manager through its entry points and records which tasks its walks run.
// The tasks share one host handler, which appends the task's data address and message to g_runs
// and then performs whatever g_actions holds for that address, so a test can delete, create or
// count from inside a walk. Memory comes from the fake heap, whose records show what was requested
// and freed. The ring has to be built by Restart before tasks are created, and tests that loop
// over the walks rebuild it for each one.
constexpr uint32_t kHandlerA = 0x50000, kHandlerB = 0x50010;
// What the message walks return when no handler ran.
constexpr uint32_t kNone = 0xFFFFFFFF;

struct Visit {
  uint32_t data, message;
  bool operator==(const Visit&) const = default;
};
std::vector<Visit> g_runs;
// What a task's handler does besides recording its run; it returns the eax.
std::map<uint32_t, std::function<uint32_t(X86Context&, uint32_t data)>> g_actions;

// Records the run before the action, so a task that deletes itself still appears. Without an
// action it returns its data address, which lets a test read from a walk's result which task ran
// last. An action must not erase its own g_actions entry, as it is being called through it.
void TaskHandler(X86Context& ctx, uint8_t*) {
  const uint32_t data = guest::Arg(ctx, 0);
  g_runs.push_back({data, guest::Arg(ctx, 1)});
  const auto it = g_actions.find(data);
  ctx.eax = it != g_actions.end() ? it->second(ctx, data) : data;
  guest::Return(ctx);
}

// Calls on the running handler's context, so the deletion nests inside the walk as it would in
// guest code.
uint32_t Delete(X86Context& ctx, uint32_t data) {
  return guest::Call(ctx, sub_0007C010, {data});
}
// Raises the consumed counter, which limited walks compare with their limit, and returns the new
// count.
uint32_t CountIn(X86Context& ctx) {
  return guest::Call(ctx, sub_0007BEF0);
}

class TaskTest : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    MapImage();
    // Two guest addresses share one host function: runs are recorded alike, while searches by
    // handler can still tell the tasks apart.
    RegisterGuest(kHandlerA, TaskHandler);
    RegisterGuest(kHandlerB, TaskHandler);
    fake_heap::Reset(Scratch(), 0x100000);
    Restart();
  }
  // Puts a nonzero value in the counter first, so that a zero afterwards proves start-up cleared
  // it. The fake heap is not reset: the nodes of the previous round are abandoned and g_freed
  // keeps growing.
  void Restart() {
    g_runs.clear();
    g_actions.clear();
    guest::Write32(kConsumedCounter, 0x5555);
    CallCdecl(sub_0007BE30);
  }

  // Returns the address of the task's data, not of its node, or 0 when the allocation fails.
  uint32_t Tail(uint32_t priority, uint32_t handler = kHandlerA, uint32_t size = 8) {
    return CallCdecl(sub_0007BD30, {priority, handler, size});
  }
  uint32_t Head(uint32_t priority, uint32_t handler = kHandlerA, uint32_t size = 8) {
    return CallCdecl(sub_0007BCE0, {priority, handler, size});
  }
  uint32_t Count() { return CallCdecl(sub_0007C080); }

  // Every kind of walk, each over priority 2 at least.
  std::map<std::string, std::function<void()>> WalksOverPriority2() {
    return {{"run-all", [this] { CallCdecl(sub_0007BE50); }},
            {"priority range",
             [this] {
               // The upper bound is exclusive, so this covers priorities 1 and 2.
               CallCdecl(sub_0007BE80, {1, 3});
             }},
            {"broadcast", [this] { CallCdecl(sub_0007BF50, {8}); }},
            {"segment", [this] {
               // Priority, message and limit. A limit of 0 does not stop the walk, although the
               // counter also stands at 0.
               CallCdecl(sub_0007BFF0, {2, 8, 0});
             }}};
  }

  // The data of the tasks of one priority, in ring order.
  static std::vector<uint32_t> Segment(int32_t priority) {
    std::vector<uint32_t> data;
    // A sentinel is a node with handler 0, so the segment ends at the next one; after the last
    // priority that is Sentinel(0).
    for (uint32_t n = Next(Sentinel(priority)); Handler(n) != 0; n = Next(n))
      data.push_back(DataOf(n));
    return data;
  }
  static std::vector<uint32_t> RunData() {
    std::vector<uint32_t> data;
    for (const Visit& r : g_runs) data.push_back(r.data);
    return data;
  }
  // Every link agrees with its neighbour and the sentinels come in order.
  static void ExpectRingIntact() {
    int32_t sentinels = 0;
    uint32_t n = Sentinel(0);
    do {
      // ASSERT leaves the function at the first bad link, before the loop could follow it out of
      // the ring.
      ASSERT_EQ(Prev(Next(n)), n) << std::hex << n;
      ASSERT_EQ(Next(Prev(n)), n) << std::hex << n;
      if (Handler(n) == 0) {
        // The count so far is also the index of the sentinel due next.
        ASSERT_EQ(n, Sentinel(sentinels)) << "sentinel out of order";
        ++sentinels;
      }
      n = Next(n);
    } while (n != Sentinel(0));
    EXPECT_EQ(sentinels, kPriorities);
  }
};

TEST_F(TaskTest, StartUpLinksThirtySentinelsAndNoTasks) {
  ExpectRingIntact();
  EXPECT_EQ(guest::Read32(kConsumedCounter), 0u);
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(CallCdecl(sub_0007C050, {kHandlerA}), 0u);
  EXPECT_EQ(CallCdecl(sub_0007C0B0), Sentinel(0));
  for (int32_t p = 0; p < kPriorities; ++p) EXPECT_EQ(Pool(Sentinel(p)), 0u);
  // The ring builder works on any run of sentinels.
  const uint32_t own = Scratch() + 0x80000;
  // Takes the first sentinel in eax and the count in ecx. Sentinels are 16 bytes apart, so the
  // third, at own + 32, closes the ring back to the first.
  CallCdecl(sub_0007BDF0, {}, {.eax = own, .ecx = 3});
  EXPECT_EQ(Next(own), own + 16);
  EXPECT_EQ(Next(own + 32), own);
  EXPECT_EQ(Prev(own), own + 32);
}

TEST_F(TaskTest, HeadAndTailInsertionIncludingPriority29) {
  const uint32_t a = Tail(3), b = Tail(3), c = Head(3);
  EXPECT_THAT(Segment(3), ElementsAre(c, a, b));
  EXPECT_EQ(fake_heap::g_allocs.back().heap, kGameHeap);
  // The 16-byte node comes in front of the 8 bytes of data.
  EXPECT_EQ(fake_heap::g_allocs.back().size, 8u + 16);
  EXPECT_EQ(Handler(NodeOf(a)), kHandlerA);
  // A pool of 0 marks a task that came from the heap.
  EXPECT_EQ(Pool(NodeOf(a)), 0u);

  const uint32_t tail29 = Tail(29), head29 = Head(29);
  // Priority 29 is the last, with no sentinel of its own following it, so its tail is the place
  // just before Sentinel(0).
  EXPECT_EQ(Next(NodeOf(tail29)), Sentinel(0));
  EXPECT_EQ(Prev(Sentinel(0)), NodeOf(tail29));
  EXPECT_EQ(Prev(NodeOf(head29)), Sentinel(29));
  EXPECT_THAT(Segment(29), ElementsAre(head29, tail29));
  EXPECT_EQ(Count(), 5u);
  ExpectRingIntact();
}

TEST_F(TaskTest, CreationFailsWithoutTouchingTheRing) {
  fake_heap::g_full = true;
  EXPECT_EQ(Tail(4), 0u);
  EXPECT_EQ(Head(4), 0u);
  EXPECT_EQ(Count(), 0u);
  ExpectRingIntact();
}

TEST_F(TaskTest, PriorityRangeWalkRunsItsPrioritiesInRingOrder) {
  const uint32_t p4 = Tail(4), p5a = Tail(5), p5b = Tail(5), p6 = Tail(6), p29 = Tail(29);
  // Runs priorities 5 and 6; the bound 7 is not included. Equal or reversed bounds, as below, run
  // nothing.
  CallCdecl(sub_0007BE80, {5, 7});
  EXPECT_THAT(g_runs, ElementsAre(Visit{p5a, 0}, Visit{p5b, 0}, Visit{p6, 0}));
  g_runs.clear();
  CallCdecl(sub_0007BE80, {5, 5});
  CallCdecl(sub_0007BE80, {6, 5});
  EXPECT_THAT(g_runs, IsEmpty());
  CallCdecl(sub_0007BE50);
  EXPECT_THAT(RunData(), ElementsAre(p4, p5a, p5b, p6, p29));
}

// A handler deleting its own task: walks that read the next link after the
// call continue from the deleted node's kept link, the others had read it.
TEST_F(TaskTest, HandlerDeletingItsOwnTaskLeavesEveryWalkOnCourse) {
  for (const auto& [name, walk] : WalksOverPriority2()) {
    Restart();
    const uint32_t a = Tail(2), b = Tail(2), c = Tail(2);
    // The comma drops the result of the deletion and returns the task's data as usual.
    g_actions[b] = [](X86Context& ctx, uint32_t data) { return Delete(ctx, data), data; };
    walk();
    EXPECT_THAT(RunData(), ElementsAre(a, b, c)) << name;
    EXPECT_THAT(Segment(2), ElementsAre(a, c)) << name;
    // back() because frees from earlier rounds are still in the list.
    EXPECT_EQ(fake_heap::g_freed.back(), NodeOf(b)) << name;
    ExpectRingIntact();
  }
}

// A task that another handler deleted is not run by a walk that had already
// read the link to it.
TEST_F(TaskTest, TaskDeletedByAnotherHandlerIsNotRun) {
  for (const auto& [name, walk] : WalksOverPriority2()) {
    Restart();
    const uint32_t a = Tail(2), b = Tail(2), c = Tail(2);
    // a runs first and removes b, the very node a walk may have picked as its next. c must still
    // be reached from there.
    g_actions[a] = [b](X86Context& ctx, uint32_t data) { return Delete(ctx, b), data; };
    walk();
    EXPECT_THAT(RunData(), ElementsAre(a, c)) << name;
    ExpectRingIntact();
  }
  // The same when the handler deletes its own task and its follower.
  Restart();
  const uint32_t a = Tail(2), b = Tail(2), c = Tail(2);
  // a's kept link still leads to b, which is deleted after it, and b's kept link leads on to c.
  // The walk has to pass through both dead nodes without running b.
  g_actions[a] = [b](X86Context& ctx, uint32_t data) {
    Delete(ctx, data);
    return Delete(ctx, b), data;
  };
  CallCdecl(sub_0007BE80, {2, 3});
  EXPECT_THAT(RunData(), ElementsAre(a, c));
}

TEST_F(TaskTest, TaskCreatedAtTheTailDuringARangeWalkRunsInTheSameWalk) {
  const uint32_t creator = Tail(2);
  uint32_t own_tail = 0, own_head = 0, later = 0;
  g_actions[creator] = [&](X86Context& ctx, uint32_t data) {
    own_head = guest::Call(ctx, sub_0007BCE0, {2, kHandlerA, 8});
    own_tail = guest::Call(ctx, sub_0007BD30, {2, kHandlerA, 8});
    later = guest::Call(ctx, sub_0007BD30, {3, kHandlerB, 8});
    return data;
  };
  CallCdecl(sub_0007BE80, {2, 4});
  // own_head is linked in before the creator, where the walk has already been, so it waits for the
  // next one. The other two lie ahead of it.
  EXPECT_THAT(RunData(), ElementsAre(creator, own_tail, later));
  EXPECT_THAT(Segment(2), ElementsAre(own_head, creator, own_tail));
}

TEST_F(TaskTest, LimitedBroadcastStopsAfterTheHandlerThatCountsItselfIn) {
  const uint32_t a = Tail(1), b = Tail(1), c = Tail(1);
  // Returns 0x101 on the first count, so the result shows both who stopped the walk and that the
  // counter started from 0.
  g_actions[b] = [](X86Context& ctx, uint32_t) { return CountIn(ctx) + 0x100; };
  EXPECT_EQ(CallCdecl(sub_0007BF70, {0x400, 1}), 0x101u);
  EXPECT_THAT(g_runs, ElementsAre(Visit{a, 0x400}, Visit{b, 0x400}));
  EXPECT_EQ(guest::Read32(kConsumedCounter), 1u);
  g_runs.clear();
  EXPECT_EQ(CallCdecl(sub_0007BFF0, {1, 0x800, 1}), 0x101u);
  EXPECT_THAT(RunData(), ElementsAre(a, b));
  g_runs.clear();
  // Only b counts itself in, so a limit of 2 is never met and the result is that of the last
  // handler.
  EXPECT_EQ(CallCdecl(sub_0007BFF0, {1, 0x800, 2}), c);  // not reached: the walk ends
  EXPECT_THAT(RunData(), ElementsAre(a, b, c));

  g_actions.clear();  // handlers that never count themselves in never stop a walk
  g_runs.clear();
  EXPECT_EQ(CallCdecl(sub_0007BF70, {0x400, 1}), c);
  EXPECT_THAT(RunData(), ElementsAre(a, b, c));
  // The previous walk left a count of 1, so the zero here shows that a walk clears the counter
  // when it starts.
  EXPECT_EQ(guest::Read32(kConsumedCounter), 0u);
}

TEST_F(TaskTest, CounterCountsUp) {
  EXPECT_EQ(CallCdecl(sub_0007BEF0), 1u);
  EXPECT_EQ(CallCdecl(sub_0007BEF0), 2u);
  EXPECT_EQ(guest::Read32(kConsumedCounter), 2u);
}

TEST_F(TaskTest, ResultsWhenNoHandlerRuns) {
  EXPECT_EQ(CallCdecl(sub_0007BF50, {8}), kNone);
  EXPECT_EQ(CallCdecl(sub_0007BFF0, {3, 8, 0}), kNone);
  // A sentinel's data address stands for a task without a handler. Sending it a message gives
  // kNone, while running it gives 0.
  const uint32_t no_handler = DataOf(Sentinel(0));
  EXPECT_EQ(CallCdecl(sub_0007BF90, {no_handler, 8}), kNone);
  EXPECT_EQ(CallCdecl(sub_0007BED0, {no_handler}), 0u);
  EXPECT_THAT(g_runs, IsEmpty());
}

TEST_F(TaskTest, MessagesToOneTask) {
  Tail(9);
  const uint32_t t = Tail(9, kHandlerB);
  g_actions[t] = [](X86Context&, uint32_t) { return 0x77u; };
  EXPECT_EQ(CallCdecl(sub_0007BF90, {t, 0x200}), 0x77u);  // the handler returns to the caller
  // Running a task directly passes message 0.
  EXPECT_EQ(CallCdecl(sub_0007BED0, {t}), 0x77u);
  EXPECT_THAT(g_runs, ElementsAre(Visit{t, 0x200}, Visit{t, 0}));
}

TEST_F(TaskTest, BroadcastFromAnyStartNodeGoesRoundOnce) {
  const uint32_t a = Tail(1), b = Tail(5), c = Tail(20);
  // Start node, message and limit. From b the walk passes Sentinel(0) and ends with a, whose
  // result is returned.
  EXPECT_EQ(CallCdecl(sub_0007BF00, {NodeOf(b), 0x10000, 0}), a);
  EXPECT_THAT(RunData(), ElementsAre(b, c, a));
}

TEST_F(TaskTest, SegmentWalkTakesRegistersAndTheWrapperKeepsThem) {
  const uint32_t a = Tail(12);
  // The inner walk takes the sentinel in ecx, the message in ebx and the limit in edi. The wrapper
  // loads ebx and edi for it, so it has to restore the caller's values afterwards.
  EXPECT_EQ(CallCdecl(sub_0007BFB0, {}, {.ecx = Sentinel(12), .ebx = 0x1000, .edi = 0}), a);
  EXPECT_THAT(g_runs, ElementsAre(Visit{a, 0x1000}));
  ctx().ebx = 0x1111;
  ctx().edi = 0x2222;
  CallCdecl(sub_0007BFF0, {12, 16, 0});
  EXPECT_EQ(ctx().ebx, 0x1111u);
  EXPECT_EQ(ctx().edi, 0x2222u);
}

TEST_F(TaskTest, DeleteUnlinksAndLeavesTheNodeReadable) {
  const uint32_t a = Tail(8), b = Tail(8), c = Tail(8);
  CallCdecl(sub_0007C010, {b});
  EXPECT_THAT(Segment(8), ElementsAre(a, c));
  // The deleted node keeps its own links and handler while its neighbours skip it; walks that
  // stand on it rely on this to continue.
  EXPECT_EQ(Next(NodeOf(b)), NodeOf(c));
  EXPECT_EQ(Prev(NodeOf(b)), NodeOf(a));
  EXPECT_EQ(Handler(NodeOf(b)), kHandlerA);
  EXPECT_THAT(fake_heap::g_freed, ElementsAre(NodeOf(b)));
  ExpectRingIntact();
}

TEST_F(TaskTest, FindAndCount) {
  Tail(5, kHandlerA);
  const uint32_t b = Tail(3, kHandlerB), first_a = Tail(1, kHandlerA);
  // The search follows ring order, not creation order: the task of priority 1 is found although it
  // was made last.
  EXPECT_EQ(CallCdecl(sub_0007C050, {kHandlerA}), first_a);
  EXPECT_EQ(CallCdecl(sub_0007C050, {kHandlerB}), b);
  EXPECT_EQ(CallCdecl(sub_0007C050, {0x51230}), 0u);
  EXPECT_EQ(Count(), 3u);
}

TEST_F(TaskTest, PoolTasksReuseTheirElement) {
  const uint32_t pool = CallCdecl(sub_0007BD90, {4, 24});
  ASSERT_NE(pool, 0u);
  ASSERT_EQ(fake_heap::g_pools.size(), 1u);
  EXPECT_EQ(fake_heap::g_pools[0].heap, 4u);        // count
  EXPECT_EQ(fake_heap::g_pools[0].size, 24u + 16);  // node and data
  // The pool's first word is the head of its free list, the element the next task will take.
  const uint32_t head = guest::Read32(pool);
  const uint32_t t = CallCdecl(sub_0007BDA0, {7, kHandlerA, pool});
  // The data starts after the element's 4-byte link and the 16-byte node.
  EXPECT_EQ(t, head + 20);
  EXPECT_EQ(Pool(NodeOf(t)), pool);
  EXPECT_EQ(Handler(NodeOf(t)), kHandlerA);
  EXPECT_THAT(Segment(7), ElementsAre(t));
  EXPECT_NE(guest::Read32(pool), head);
  CallCdecl(sub_0007C010, {t});
  // Deletion puts the element back at the head of its pool, bypassing the heap, so the next task
  // gets the same address.
  EXPECT_EQ(guest::Read32(pool), head);
  EXPECT_THAT(fake_heap::g_freed, IsEmpty());
  EXPECT_EQ(CallCdecl(sub_0007BDA0, {7, kHandlerB, pool}), t);
  ExpectRingIntact();

  const uint32_t single = CallCdecl(sub_0007BD90, {1, 8});
  EXPECT_NE(CallCdecl(sub_0007BDA0, {0, kHandlerA, single}), 0u);
  // The pool's one element is taken, so creation returns 0.
  EXPECT_EQ(CallCdecl(sub_0007BDA0, {0, kHandlerA, single}), 0u);
  // No pool at all (its system shut down) gives no task either.
  EXPECT_EQ(CallCdecl(sub_0007BDA0, {0, kHandlerA, 0}), 0u);
  // The reused pool task and the single one; the failed creations linked nothing.
  EXPECT_EQ(Count(), 2u);
  ExpectRingIntact();
}

}  // namespace
