// Module start and stop, the scene entry it keeps, call dispatch and the
// event signal to the script groups.
#include "game/draw_lists/draw_list.h"
#include "game/heap/free_list_pool.h"
#include "game/render_device/camera_view.h"
#include "game/tasks/tasks.h"
#include "tests/game-object-scripts/object_scripts_fixture.h"
#include "tests/harness/stand_ins.h"

// Starts and stops the object-script module on a real game heap, then tests how a script call
// reaches its handler and how an event is offered to the script groups. Module compares the number
// of used heap blocks before and after, so a leak or a double free shows as a changed count.
// Signal creates tasks with a small runner of its own in place of script groups and posts events
// through sub_00090020, which signals without consuming any words.
GUEST_DECLARE(0007A200);  // GameHeapCountUsed(heap)
GUEST_DECLARE(00090020);

namespace objscript_test {
namespace {

using testing::ElementsAre;

// The address of the global that holds the pool pointer, the element count, and the element size
// before PoolStride rounds it. The order of the rows matters: the start test expects rising
// addresses, and the small-heap test picks rows 0 and 9 by index.
struct PoolRow {
  uint32_t global, count, size;
};
// Task pools carry the 16-byte task header in each element.
constexpr PoolRow kExpected[] = {
    {0x9BF9EC, 60, 112 + 16}, {0x9BF9E4, 24, 120 + 16}, {0x9BF9D8, 16, 56 + 16},
    {0x9BF9F0, 16, 284 + 16}, {0x9BF9F4, 16, 72 + 16},  {0x9BF9CC, 24, 88 + 16},
    {0x9BF9C0, 24, 112 + 16}, {0x9BFA00, 40, 144 + 16}, {0x9BF9C8, 800, 24},
    {0x9BF9FC, 300, 112},     {0x9BF9DC, 120, 68},      {0x9BF9E0, 140, 112},
    {0x9BF9D0, 140, 16},      {0x9BF9D4, 120, 164},     {0x9BF9C4, 400, 72},
    {0x9BF9E8, 4, 20},        {0x9BF9F8, 32, 64},
};

class Module : public ObjectScriptTest {
 protected:
  uint32_t Used() { return CallCdecl(sub_0007A200, {game::heap::kGameHeap}); }
};

TEST_F(Module, StartMakesThePoolsTheEffectSystemAndTheSceneEntry) {
  // An arbitrary value that must come back as the scene entry's release tag.
  guest::Write8(kLayerByte, 9);
  CallCdecl(sub_0008FF80);

  uint32_t previous = 0;
  for (const PoolRow& row : kExpected) {
    const uint32_t pool = guest::Read32(row.global);
    ASSERT_NE(pool, 0u) << std::hex << row.global;
    EXPECT_GT(pool, previous) << "made in table order: " << std::hex << row.global;
    EXPECT_EQ(guest::Read32(pool + 8), row.count) << std::hex << row.global;
    EXPECT_EQ(guest::Read32(pool + 12), game::heap::PoolStride(row.size)) << std::hex << row.global;
    previous = pool;
  }
  EXPECT_THAT(Calls(), ElementsAre("effects start(1200,120,120)", "view for(9605B0)"));

  const uint32_t block = guest::Read32(kSceneEntryBlock);
  ASSERT_NE(block, 0u);
  const uint32_t entry = guest::Read32(block + 4);
  // The block is two words, 0 and the entry's address. The entry in turn names the block as its
  // cleanup argument, so destroying the entry releases the block.
  EXPECT_EQ(guest::Read32(block), 0u);
  const Entry e{entry};
  EXPECT_EQ(e.id(), 0xA06E);
  EXPECT_EQ(e.list(), 10);
  EXPECT_EQ(e.priority(), 0);
  EXPECT_EQ(e.release_tag(), 9);
  EXPECT_EQ(e.release_value(), kView);
  EXPECT_EQ(e.order_handler(), 0x8FE10u);
  EXPECT_EQ(e.order_priority(), 14);
  EXPECT_EQ(e.layer(), testing_entries::kTopLayer);
  EXPECT_EQ(guest::Read32(entry + 32), 0u);
  EXPECT_EQ(guest::Read32(entry + 36), 4096u);
  EXPECT_EQ(e.cleanup_flag(), 20);
  EXPECT_EQ(e.cleanup_handler(), kHeapRelease);
  EXPECT_EQ(e.cleanup_argument(), block);
  EXPECT_THAT(List(10), ElementsAre(entry));
}

TEST_F(Module, StopFreesWhatStartTookOnceAndOnlyOnce) {
  const uint32_t before = Used();
  CallCdecl(sub_0008FF80);
  const uint32_t block = guest::Read32(kSceneEntryBlock);
  // The 17 pools of kExpected plus the scene entry's block make 18.
  EXPECT_EQ(Used(), before + 18);
  Calls().clear();

  CallCdecl(sub_0008FDF0);
  // The block is released through the entry's cleanup, and this happens before the effect system
  // stops.
  EXPECT_THAT(Calls(), ElementsAre("heap release(" + Hex(block) + ")", "effects stop"));
  EXPECT_EQ(Used(), before);
  EXPECT_TRUE(List(10).empty());
  for (const PoolRow& row : kExpected) EXPECT_EQ(guest::Read32(row.global), 0u);
  EXPECT_EQ(guest::Read32(kSceneEntryBlock), 0u);

  // With the globals back at 0, a second stop must find nothing to release, neither pools nor
  // scene entry nor effect system.
  Calls().clear();
  CallCdecl(sub_0008FDF0);
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(Used(), before);
}

TEST_F(Module, PoolsTheHeapCouldNotSupplyAreNeverFreed) {
  // A heap that holds the first pools only.
  CallCdecl(sub_00079F50, {game::heap::kGameHeap, heap_memory_, 0x8000});
  // Counted after the heap is set up again, since the earlier count belongs to the larger heap.
  const uint32_t before = Used();
  CallCdecl(sub_0008FF80);
  EXPECT_NE(guest::Read32(kExpected[0].global), 0u);
  EXPECT_EQ(guest::Read32(kExpected[9].global), 0u);
  CallCdecl(sub_0008FDF0);
  EXPECT_EQ(Used(), before);
}

TEST_F(Module, SceneDrawAppliesTheViewAndDrawsOnlyWithOne) {
  for (const uint32_t view : {0u, kView}) {
    Calls().clear();
    harness::StandIn(0x143F0, [](X86Context& ctx, uint8_t*) {
      Saw("apply", guest::Arg(ctx, 0));
      // Answers 1 for a view and 0 for none, the result that decides whether the classes are
      // drawn.
      ctx.eax = guest::Arg(ctx, 0) != 0;
      guest::Return(ctx);
    });
    harness::StandIn(0x13320, [](X86Context& ctx, uint8_t*) {
      Calls().push_back("classes draw");
      guest::Return(ctx);
    });
    const uint32_t entry = Create(0xA06E, 10, 0);
    // The draw handler takes its view from the entry's release value, the field in which module
    // start stored kView.
    Entry{entry}.release_value() = view;
    CallCdecl(sub_0008FE10, {entry});
    if (view == 0) {
      EXPECT_THAT(Calls(), ElementsAre("apply(0)"));
    } else {
      EXPECT_THAT(Calls(), ElementsAre("apply(" + Hex(view) + ")", "classes draw"));
    }
  }
}

// A handler at a call-table entry that records its arguments and consumes
// two words.
constexpr uint32_t kFakeHandler = 0x13B100;

TEST_F(Module, CallSetsTheTargetCodeAndObjectAndReturnsTheHandlersResult) {
  RegisterGuest(kFakeHandler, [](X86Context& ctx, uint8_t*) {
    Calls().push_back(Hex(guest::Arg(ctx, 0)) + " " + Hex(guest::Arg(ctx, 1)) + " " +
                      Hex(guest::Arg(ctx, 2)));
    ctx.eax = guest::Arg(ctx, 2) + 8;
    guest::Return(ctx);
  });
  WriteTable(kCallTable + 4 * 7, {kFakeHandler});
  const uint32_t target = Alloc(32);
  guest::Write32(target + 20, 4);
  struct Case {
    uint32_t target, expected;
  };
  // The target's word at +20 is raised by one, 4 to 5, which keeps 0 free to mean no target.
  for (const Case c : {Case{0, 0}, Case{target, 5}}) {
    Calls().clear();
    // In order: the environment, the event code, the call-table index, the target, the object and
    // the data address. The handler receives the environment, object and data, and its result
    // 0x5000 + 8 is passed back unchanged.
    EXPECT_EQ(CallCdecl(sub_0008FFD0, {0xE0, 0x1234, 7, c.target, 0xAC, 0x5000}), 0x5008u);
    EXPECT_EQ(guest::Read32(kEventTarget), c.expected);
    EXPECT_EQ(guest::Read32(kEventCode), 0x1234u);
    EXPECT_EQ(uint32_t(Word(0)), 0xACu);
    EXPECT_THAT(Calls(), ElementsAre("E0 AC 5000"));
  }
}

// Script groups as their runner treats message 0x800: data +0 flags, +4
// state, +12 group id, +20 the event code its one thread waits for.
constexpr uint32_t kGroupRunner = 0x13B110;

class Signal : public ObjectScriptTest {
 protected:
  void SetUp() override {
    ObjectScriptTest::SetUp();
    RegisterGuest(kGroupRunner, [](X86Context& ctx, uint8_t*) {
      const uint32_t g = guest::Arg(ctx, 0);
      ctx.eax = 0;
      if (guest::Arg(ctx, 1) == kEventMessage) {
        const uint32_t code = guest::Read32(kEventCode);
        // Logged before any test of id or code, so Calls lists the groups visited, not just those
        // that took the event.
        Saw("group", guest::Read32(g + 12));
        if (code == 1001) {
          // Flag bit 2 keeps a group alive through event 1001. The others get state 240 and answer
          // 1, and the walk still goes on to the next group.
          if ((guest::Read32(g) & 2) == 0) {
            guest::Write32(g + 4, 240);
            ctx.eax = 1;
          }
        } else if (guest::Read32(g + 12) == guest::Read32(kEventTarget) &&
                   guest::Read32(g + 20) == code) {
          // A group takes an event when both its id and the awaited code match. Clearing the code
          // marks the thread as restarted, and the call that follows ends the walk, so later
          // groups never see the event.
          guest::Write32(g + 20, 0);
          guest::Call(ctx, sub_0007BEF0);
        }
      }
      guest::Return(ctx);
    });
  }
  uint32_t Group(uint32_t id, uint32_t waits_for, uint32_t flags = 0, uint32_t priority = 16) {
    const uint32_t g = CallCdecl(sub_0007BD30, {priority, kGroupRunner, 112});
    // Cleared before the fields are set, so that the state at +4 starts at 0, which the event 1001
    // test relies on for the group that is kept.
    guest::Fill(g, 0, 112);
    guest::Write32(g, flags);
    guest::Write32(g + 12, id);
    guest::Write32(g + 20, waits_for);
    return g;
  }
  // Posts through the handler that only signals.
  void Post(uint32_t target, uint32_t code) {
    guest::Write32(kEventTarget, target);
    guest::Write32(kEventCode, code);
    const uint32_t data = Alloc(4);
    // The handler has no operands, so it must return the data address it was given.
    EXPECT_EQ(CallCdecl(sub_00090020, {0, 0, data}), data);
  }
};

TEST_F(Signal, TheFirstGroupThatRestartsAThreadEndsTheWalk) {
  // Group a has the wrong id, b is the first match, and c would match too but comes after b. The
  // last one matches at priority 15, and its absence from the log shows that it is not visited
  // ahead of the others.
  const uint32_t a = Group(3, 7), b = Group(5, 7), c = Group(5, 7), other = Group(5, 7, 0, 15);
  Post(5, 7);
  EXPECT_THAT(Calls(), ElementsAre("group(3)", "group(5)"));
  EXPECT_EQ(guest::Read32(a + 20), 7u);
  EXPECT_EQ(guest::Read32(b + 20), 0u);
  EXPECT_EQ(guest::Read32(c + 20), 7u);
  EXPECT_EQ(guest::Read32(other + 20), 7u);
}

TEST_F(Signal, AnEventNobodyTakesVisitsEveryGroupAndChangesNothing) {
  // Each group matches on one half only: a awaits the right code under id 0, and b has the right
  // id but awaits 6.
  const uint32_t a = Group(0, 7), b = Group(5, 6);
  Post(5, 7);
  EXPECT_THAT(Calls(), ElementsAre("group(0)", "group(5)"));
  EXPECT_EQ(guest::Read32(a + 20), 7u);
  EXPECT_EQ(guest::Read32(b + 20), 6u);
  // Target 0 reaches only a group whose id is 0.
  Calls().clear();
  // Target 0 is compared like any other id and is no broadcast: a takes the event because its own
  // id is 0.
  Post(0, 7);
  EXPECT_EQ(guest::Read32(a + 20), 0u);
}

TEST_F(Signal, Event1001EndsTheGroupsNotKeptAlive) {
  // Two groups without the flag are needed to show that the walk continues after the first has
  // answered 1.
  const uint32_t a = Group(1, 0, 2), b = Group(2, 0), c = Group(3, 0);
  Post(0, 1001);
  EXPECT_EQ(guest::Read32(a + 4), 0u);
  EXPECT_EQ(guest::Read32(b + 4), 240u);
  EXPECT_EQ(guest::Read32(c + 4), 240u);
}

}  // namespace
}  // namespace objscript_test
