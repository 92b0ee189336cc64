// Group creation and attach: objects taken from a model set's chain, every
// shortage undone, node resets from the image's template.
#include "tests/game-script-objects/objects_fixture.h"

namespace objects_test {
namespace {

namespace model = game::model;

// Calls creation with instances (sub_0009D1A0), creation with empty entries (sub_0009D460), attach
// (sub_00094740) and its destroy loop (sub_00094779) directly. The tests compare the free counts
// of the three pools and the flag words of the instances before and after, so a block or instance
// that a failure path forgets to hand back shows up as a difference.
class Groups : public ObjectsTest {
 protected:
  // A snapshot of the free counts; the defaulted comparison lets one EXPECT_EQ check all three
  // pools together.
  struct Pools {
    uint32_t groups, threads, entries;
    bool operator==(const Pools&) const = default;
  };
  static Pools Free() {
    return {FreeCount(kGroupPool), FreeCount(kThreadPool), FreeCount(kEntryPool)};
  }
  // The first word of an instance. In these tests 0x20000 appears when a group takes it and bit 0
  // when it is handed back.
  static uint32_t Flags(uint32_t instance) { return guest::Read32(instance); }
  // Takes blocks and forgets them until only `keep` are free. Nothing returns them one by one, so
  // a test that goes on afterwards has to reset the pools.
  static void Drain(uint32_t global, uint32_t keep) {
    while (FreeCount(global) > keep) Take(global);
  }
};

TEST_F(Groups, CreateTakesFreeInstancesAndResetsTheirNodes) {
  const uint32_t set = ModelSet(3, 1);
  const std::vector<uint32_t> m = Members(set);
  // Start with several bits set to show which of them survive being taken.
  guest::Write32(m[1], 0x10000 | 0x4 | 1);
  const uint32_t g = CallCdecl(sub_0009D1A0, {set, 0x1234, 1, 2, 6});
  ASSERT_NE(g, 0u);
  EXPECT_TRUE(Alive(g));
  EXPECT_EQ(guest::Read32(tasks::NodeOf(g) + 8), kRunnerHandler);
  EXPECT_EQ(guest::Read32(g + group::kThreadCount), 2u);
  EXPECT_EQ(guest::Read32(g + group::kEntryCount), 2u);
  EXPECT_EQ(guest::Read32(Thread(g, 0) + thread::kPc), 0x1234u);
  EXPECT_EQ(guest::Read32(Thread(g, 1) + thread::kPc), 0u);
  EXPECT_EQ(guest::Read32(Thread(g, 1) + thread::kGroup), g);
  // The taken member is skipped; the chosen keep only 0x10000.
  for (uint32_t i = 0; i < 2; ++i) {
    const uint32_t e = EntryAt(g, i);
    SCOPED_TRACE(i);
    EXPECT_EQ(guest::Read32(e + entry::kFlags), 1u);
    EXPECT_EQ(guest::Read32(e + entry::kInstance), m[i + 1]);
    EXPECT_EQ(guest::Read32(e + entry::kSet), set);
    EXPECT_EQ(guest::Read32(e + entry::kRecord), 0u);
  }
  // 0x10000 stays, 0x4 and 1 are dropped and 0x20000 is added, which makes 0x30000. The last
  // member stays 0 because two instances were enough.
  EXPECT_EQ(Flags(m[1]), 0x30000u);
  EXPECT_EQ(Flags(m[2]), 0x20000u);
  EXPECT_EQ(Flags(m[3]), 0u);
  // Node 1 of the first: the template at +4..+67, identity at +116.
  const uint32_t n = guest::Read32(m[1] + model::kInstanceNodes) + model::kModelNodeSize;
  EXPECT_EQ(guest::Read32(n + 4), 0x100u);
  // The template's sixteen words run from 0x100 to 0x10F, so +64 holds the last one and +68 lies
  // just past the copy.
  EXPECT_EQ(guest::Read32(n + 64), 0x10Fu);
  EXPECT_EQ(guest::Read32(n + 68), 0u);
  EXPECT_FLOAT_EQ(guest::ReadF32(n + 116), 1.0f);
  EXPECT_FLOAT_EQ(guest::ReadF32(n + 116 + 20), 1.0f);
  EXPECT_FLOAT_EQ(guest::ReadF32(n + 116 + 4), 0.0f);
  // The list heads.
  EXPECT_EQ(guest::Read32(g + 88), 1u);
  // An empty list is a ring of one: both links of the head point back to the head itself.
  EXPECT_EQ(guest::Read32(g + 92), g + 88);
  EXPECT_EQ(guest::Read32(g + 96), g + 88);
  EXPECT_EQ(guest::Read32(g + 100), 1u);
  EXPECT_EQ(guest::Read32(g + 108), g + 100);
}

// Asking for nothing from an empty set is no shortage. Thread 0 is made in addition to the extra
// threads, so 0 extra still gives a count of 1.
TEST_F(Groups, CreateWithoutObjectsOrExtraThreads) {
  const uint32_t set = ModelSet(0);
  const uint32_t g = CallCdecl(sub_0009D1A0, {set, 0x40, 0, 0, 6});
  ASSERT_NE(g, 0u);
  EXPECT_EQ(guest::Read32(g + group::kThreadCount), 1u);
  EXPECT_EQ(guest::Read32(g + group::kEntryCount), 0u);
}

TEST_F(Groups, TooFewFreeInstancesHandsBackTheFoundOnesAndMakesNoTask) {
  const uint32_t set = ModelSet(2);
  const std::vector<uint32_t> m = Members(set);
  guest::Write32(m[0], 0x10000);
  const Pools before = Free();
  EXPECT_EQ(CallCdecl(sub_0009D1A0, {set, 0x40, 0, 3, 6}), 0u);
  EXPECT_EQ(Free(), before);
  // The undo leaves bit 0 set and 0x20000 clear, while 0x10000 lasts through both taking and
  // handing back.
  EXPECT_EQ(Flags(m[0]), 0x10001u);
  EXPECT_EQ(Flags(m[1]), 1u);
}

TEST_F(Groups, RequestsBeyondTheLimitsFailBeforeTakingAnything) {
  // Nine instances are available, so a request for nine can fail only on the limit of 8 and not
  // for want of objects.
  const uint32_t set = ModelSet(9);
  const Pools before = Free();
  struct Case {
    int32_t extra, count;
  } cases[] = {{8, 1}, {0, 9}, {-1, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.extra);
    EXPECT_EQ(CallCdecl(sub_0009D1A0, {set, 0x40, static_cast<uint32_t>(k.extra),
                                       static_cast<uint32_t>(k.count), 6}),
              0u);
    EXPECT_EQ(CallCdecl(sub_0009D460,
                        {0x40, static_cast<uint32_t>(k.extra), static_cast<uint32_t>(k.count), 6}),
              0u);
  }
  EXPECT_EQ(Free(), before);
  // Flags of 0, not 1, prove that no instance was taken and then handed back.
  for (uint32_t i : Members(set)) EXPECT_EQ(Flags(i), 0u);
  // Exactly at the limits.
  EXPECT_NE(CallCdecl(sub_0009D1A0, {set, 0x40, 7, 8, 6}), 0u);
}

TEST_F(Groups, AnEmptyPoolMidCreationUndoesEverything) {
  struct Case {
    // `keep` leaves one block fewer than needed: two threads and two entries are wanted with one
    // of each left, and one group with none left.
    uint32_t pool, keep;
  } cases[] = {{kThreadPool, 1}, {kEntryPool, 1}, {kGroupPool, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.pool);
    const uint32_t set = ModelSet(2);
    Drain(k.pool, k.keep);
    // Counted after the drain, so the one block that creation may still take has to be back in its
    // pool for the counts to match.
    const Pools before = Free();
    const uint32_t esp = ctx().esp;
    EXPECT_EQ(CallCdecl(sub_0009D1A0, {set, 0x40, 1, 2, 6}), 0u);
    EXPECT_EQ(ctx().esp, esp);
    EXPECT_EQ(Free(), before);
    // Here the instances had already been taken when the pool ran out, hence the 1 left by handing
    // them back.
    for (uint32_t i : Members(set)) EXPECT_EQ(Flags(i), 1u);
    EXPECT_EQ(CallCdecl(sub_0009D460, {0x40, 1, 2, 6}), 0u);
    EXPECT_EQ(Free(), before);
    // Refill for the next case.
    ResetPools();
  }
}

TEST_F(Groups, EmptyEntriesKeepWhatThePoolBlockHeld) {
  const uint32_t e = Take(kEntryPool);
  // Fills the block's flags, instance, set and record words, then returns it so that creation
  // picks it up again; the ASSERT_EQ below makes sure it is this block.
  WriteTable(e, {7, 0xAAAA, 0xBBBB, 0xCCCC});
  Give(kEntryPool, e);
  const uint32_t g = CallCdecl(sub_0009D460, {0x40, 2, 1, 6});
  ASSERT_NE(g, 0u);
  EXPECT_EQ(guest::Read32(g + group::kThreadCount), 3u);
  ASSERT_EQ(EntryAt(g, 0), e);
  EXPECT_EQ(guest::Read32(e + entry::kFlags), 0u);
  // Only flags and record are cleared. The instance and set words of an empty entry are leftovers,
  // so emptiness shows in the flags and not in these.
  EXPECT_EQ(guest::Read32(e + entry::kInstance), 0xAAAAu);
  EXPECT_EQ(guest::Read32(e + entry::kSet), 0xBBBBu);
  EXPECT_EQ(guest::Read32(e + entry::kRecord), 0u);
}

TEST_F(Groups, AttachFillsAnEntryOrRefusesOrDestroysTheGroup) {
  const uint32_t set = ModelSet(1);
  const uint32_t g = CallCdecl(sub_0009D460, {0x40, 1, 2, 6});
  ASSERT_NE(g, 0u);
  // n at the entry count: refused, nothing changes.
  EXPECT_EQ(CallCdecl(sub_00094740, {g, set, 2}), 0u);
  EXPECT_EQ(Flags(Members(set)[0]), 0u);
  EXPECT_TRUE(Alive(g));
  // Attach to entry 1.
  EXPECT_EQ(CallCdecl(sub_00094740, {g, set, 1}), 1u);
  const uint32_t e = EntryAt(g, 1), i = Members(set)[0];
  EXPECT_EQ(guest::Read32(e + entry::kFlags), 1u);
  EXPECT_EQ(guest::Read32(e + entry::kInstance), i);
  EXPECT_EQ(guest::Read32(e + entry::kSet), set);
  EXPECT_EQ(Flags(i), 0x20000u);
  // Attach resets the nodes from the template just as creation does.
  EXPECT_EQ(guest::Read32(guest::Read32(i + model::kInstanceNodes) + 4), 0x100u);
  // The set is exhausted: the group is destroyed, its instance handed back.
  const Pools before = Free();
  const uint32_t esp = ctx().esp;
  // The index is valid this time. The answer is 0 as for the refused index, so the result alone
  // does not tell a caller whether the group still exists.
  EXPECT_EQ(CallCdecl(sub_00094740, {g, set, 0}), 0u);
  EXPECT_EQ(ctx().esp, esp);
  EXPECT_FALSE(Alive(g));
  EXPECT_EQ(Flags(i), 1u);
  // One group, its two threads (thread 0 and one extra) and its two entries return to their pools.
  EXPECT_EQ(Free(), (Pools{before.groups + 1, before.threads + 2, before.entries + 2}));
}

// The destroy loop entered directly, as the game's own code may: thread 0
// is already back in its pool, the attach's saved registers and return
// address are on the stack.
TEST_F(Groups, TheDestroyLoopEntryFinishesFromTheThreadItIsGiven) {
  const uint32_t set = ModelSet(1);
  const uint32_t g = CallCdecl(sub_0009D460, {0x40, 1, 1, 6});
  ASSERT_EQ(CallCdecl(sub_00094740, {g, set, 0}), 1u);
  const uint32_t instance = Members(set)[0];
  Give(kThreadPool, Thread(g, 0));
  const Pools before = Free();
  const uint32_t esp = ctx().esp;
  // The order matters: the return address goes first and ebp last, because the loop's exit pops
  // the registers in reverse and then returns.
  guest::Push(ctx(), 0xFEED);
  for (uint32_t r : {0xE51u, 0xED1u, 0xEB1u, 0xEB0u}) guest::Push(ctx(), r);  // esi .. ebp
  ctx().esi = g;
  ctx().ecx = 1;
  // ecx and edx must agree: index 1 and the address of the second thread pointer. Starting at 0
  // would hand thread 0 back twice.
  ctx().edx = g + group::kThreads + 4;
  sub_00094779(ctx(), kernel::g_base);
  EXPECT_EQ(ctx().esp, esp);
  EXPECT_EQ(ctx().eax, 0u);
  EXPECT_EQ(ctx().esi, 0xE51u);
  EXPECT_EQ(ctx().ebp, 0xEB0u);
  EXPECT_FALSE(Alive(g));
  EXPECT_EQ(Flags(instance), 1u);
  // Only thread 1 was left to free, so the thread count rises by one although the group had two.
  EXPECT_EQ(Free(), (Pools{before.groups + 1, before.threads + 1, before.entries + 1}));
}

}  // namespace
}  // namespace objects_test
