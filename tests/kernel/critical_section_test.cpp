// Critical sections over the guest's own structure.
#include <gtest/gtest.h>

#include <atomic>

#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/objects/handles.h"
#include "tests/kernel/kernel_test.h"

namespace {

using kerneltest::Eventually;
using kerneltest::Export;
using kerneltest::Join;
using kerneltest::Spawn;

// Export ordinals, which Export turns into handlers.
constexpr uint32_t kInitialize = 291, kEnter = 277, kEnterRegion = 278, kLeave = 294,
                   kLeaveRegion = 295, kTryEnter = 306;

// A view that holds only the guest address: each call reads guest memory afresh, so changes made
// by other threads show. The lock count is -1 when free, 0 when entered once, and one higher for
// each nested or waiting enter.
struct Section {
  uint32_t at;
  // The signed cast turns the stored 0xFFFFFFFF of a free section into -1.
  int32_t lock() const { return static_cast<int32_t>(guest::Read32(at + 16)); }
  int32_t recursion() const { return static_cast<int32_t>(guest::Read32(at + 20)); }
  uint32_t owner() const { return guest::Read32(at + 24); }
};

// Calls an export from whatever thread runs this, on a context of its own.
uint32_t CallOnThisThread(uint32_t ordinal, uint32_t section) {
  X86Context& ctx = kernel::CurrentContext();
  return guest::Call(ctx, Export(ordinal), {section}, {}, guest::Convention::kStdcall);
}

class CriticalSectionTest : public harness::GuestTest {
 protected:
  Section Make() {
    // Sits 0x100 into the scratch area, clear of the counter that a later test keeps at 0x200.
    const Section s{Scratch() + 0x100};
    EXPECT_EQ(CallStdcall(Export(kInitialize), {s.at}), 0u);
    return s;
  }
};

TEST_F(CriticalSectionTest, InitializeWritesAFreeSectionWithAnEventHeader) {
  const Section s = Make();
  EXPECT_EQ(guest::Read8(s.at), 1u);
  EXPECT_EQ(guest::Read8(s.at + 2), 4u);
  EXPECT_EQ(guest::Read32(s.at + 4), 0u);
  // An empty circular list: both links at offsets 8 and 12 point back at the list head itself.
  EXPECT_EQ(guest::Read32(s.at + 8), s.at + 8);
  EXPECT_EQ(guest::Read32(s.at + 12), s.at + 8);
  EXPECT_EQ(s.lock(), -1);
  EXPECT_EQ(s.recursion(), 0);
  EXPECT_EQ(s.owner(), 0u);
}

TEST_F(CriticalSectionTest, RecursiveUncontendedUseCountsWithoutAHostEvent) {
  const Section s = Make();
  struct Step {
    uint32_t ordinal;
    int32_t lock, recursion;
    bool owned;
  };
  // The table mixes the plain and region variants in one nesting, so both must keep the same
  // counts. Lock goes -1, 0, 1, 0, -1 while recursion goes 0, 1, 2, 1, 0; the owner is cleared
  // only by the last leave.
  const Step steps[] = {{kEnter, 0, 1, true},
                        {kEnterRegion, 1, 2, true},
                        {kLeave, 0, 1, true},
                        {kLeaveRegion, -1, 0, false}};
  for (const Step& step : steps) {
    EXPECT_EQ(CallStdcall(Export(step.ordinal), {s.at}), 0u);
    EXPECT_EQ(s.lock(), step.lock);
    EXPECT_EQ(s.recursion(), step.recursion);
    EXPECT_EQ(s.owner() != 0, step.owned);
  }
  // The header's wait-list words were never turned into a binding mark.
  EXPECT_EQ(guest::Read32(s.at + 12), s.at + 8);
}

TEST_F(CriticalSectionTest, ContendedEnterBlocksUntilTheOwnerLeaves) {
  const Section s = Make();
  // Orders the two threads: A sets 1 once it owns the section, and B sets 2 just before it tries
  // to enter. A holds on until it sees 2, so B's enter meets an owned section.
  std::atomic<int> phase{0};
  std::atomic<uint32_t> owner_a{0}, lock_seen_by_leave{0};
  auto a = Spawn([&] {
    CallOnThisThread(kEnter, s.at);
    owner_a = s.owner();
    phase = 1;
    while (phase != 2) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // B is blocked by now
    // A's own enter took the count from -1 to 0 and B's waiting enter added one, hence the 1
    // expected below.
    lock_seen_by_leave = static_cast<uint32_t>(s.lock());
    CallOnThisThread(kLeave, s.at);
  });
  ASSERT_TRUE(Eventually([&] { return phase == 1; }));
  std::atomic<uint32_t> owner_b{0};
  std::atomic<int32_t> recursion_b{0};
  auto b = Spawn([&] {
    phase = 2;
    CallOnThisThread(kEnter, s.at);
    owner_b = s.owner();
    recursion_b = s.recursion();
    CallOnThisThread(kLeave, s.at);
  });
  Join(a);
  Join(b);
  EXPECT_EQ(owner_a.load(), a->kthread);
  EXPECT_EQ(lock_seen_by_leave.load(), 1u);  // A's leave drops it to 0: someone waits
  EXPECT_EQ(owner_b.load(), b->kthread);
  // B starts with a recursion of 1, as after an uncontended enter; nothing of A's ownership
  // carries over.
  EXPECT_EQ(recursion_b.load(), 1);
  EXPECT_EQ(s.lock(), -1);
  EXPECT_EQ(s.owner(), 0u);
}

TEST_F(CriticalSectionTest, TryEnterNeverWaits) {
  const Section s = Make();
  EXPECT_EQ(CallStdcall(Export(kTryEnter), {s.at}), 1u);
  EXPECT_EQ(s.lock(), 0);
  EXPECT_EQ(CallStdcall(Export(kTryEnter), {s.at}), 1u);  // the caller's own
  EXPECT_EQ(s.lock(), 1);
  EXPECT_EQ(s.recursion(), 2);
  std::atomic<uint32_t> other{99};
  Join(Spawn([&] { other = CallOnThisThread(kTryEnter, s.at); }));
  EXPECT_EQ(other.load(), 0u);
  // The refused try leaves no trace in the count, unlike a blocking enter, which counts itself as
  // a waiter.
  EXPECT_EQ(s.lock(), 1);
  // One leave for each of the two successful tries: 1, 0, -1.
  CallStdcall(Export(kLeave), {s.at});
  CallStdcall(Export(kLeave), {s.at});
  EXPECT_EQ(s.lock(), -1);
}

// Several guest threads around a plain read-modify-write of guest memory.
TEST_F(CriticalSectionTest, GuestThreadsExcludeEachOther) {
  const Section s = Make();
  const uint32_t counter = Scratch() + 0x200;
  guest::Write32(counter, 0);
  constexpr int kThreads = 4, kRounds = 2000;
  std::vector<std::shared_ptr<kernel::Object>> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The threads capture the test's locals by reference, so the wait below must see them finished
    // before the test returns.
    threads.push_back(Spawn([&] {
      for (int i = 0; i < kRounds; ++i) {
        CallOnThisThread(kEnter, s.at);
        const uint32_t value = guest::Read32(counter);
        // Yields between the read and the write in rounds 0, 64, 128 and so on, 32 times per
        // thread. If two threads could be inside together, one would write back a stale value and
        // the total would fall short of 8000.
        if ((i & 63) == 0) std::this_thread::yield();
        guest::Write32(counter, value + 1);
        CallOnThisThread(kLeave, s.at);
      }
    }));
  }
  ASSERT_EQ(kernel::Wait(threads, true, kerneltest::RelativeMs(30000), false), 0u);
  EXPECT_EQ(guest::Read32(counter), static_cast<uint32_t>(kThreads * kRounds));
  EXPECT_EQ(s.lock(), -1);
}

}  // namespace
