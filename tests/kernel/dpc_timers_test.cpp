// DPCs on the "dpc" thread and kernel timers on the timer thread.
#include "runtime/kernel/dpc/dpc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/status.h"
#include "runtime/kernel/waits/dispatcher.h"
#include "tests/kernel/kernel_test.h"

namespace {

using kernel::Object;
using kerneltest::Eventually;
using kerneltest::MsSince;
using kerneltest::RelativeMs;
using kerneltest::Routine;
using Ms = std::chrono::duration<double, std::milli>;

// What one run of the routine saw. The inserted byte is sampled while the routine runs: 0 there
// means the DPC was taken off the queue before the call.
struct DpcCall {
  uint32_t dpc, context, argument1, argument2;
  uint8_t inserted;
  uint32_t thread_id;
  std::chrono::steady_clock::time_point at;
};
std::mutex g_calls_lock;
std::vector<DpcCall> g_calls;
std::shared_ptr<Object> g_hold;  // a DPC routine with context 1 waits for it

void RecordingDpc(X86Context& ctx, uint8_t*) {
  const uint32_t dpc = guest::Arg(ctx, 0);
  {
    // The lock covers only the append. Held across the wait below, it would block Calls() in the
    // test thread, which has to see the blocked routine's record before it can release it.
    std::lock_guard<std::mutex> lock(g_calls_lock);
    g_calls.push_back(DpcCall{dpc, guest::Arg(ctx, 1), guest::Arg(ctx, 2), guest::Arg(ctx, 3),
                              guest::Read8(dpc + 2), kernel::Current()->id,
                              std::chrono::steady_clock::now()});
  }
  // Only context 1 blocks, so the other tests pick different contexts to run straight through.
  if (guest::Arg(ctx, 1) == 1) kernel::Wait({g_hold}, false, kernel::kNoTimeout, false);
  // Pops four 4-byte arguments.
  guest::Return(ctx, 16);
}

size_t Calls() {
  std::lock_guard<std::mutex> lock(g_calls_lock);
  return g_calls.size();
}

// A KDPC as KeInitializeDpc leaves it.
uint32_t MakeDpc(uint32_t address, uint32_t routine, uint32_t context) {
  // Clearing all 28 bytes also zeroes the inserted byte at offset 2 and the two argument words at
  // 20 and 24, which queueing fills in later.
  guest::Fill(address, 0, 28);
  guest::Write16(address, 19);
  guest::Write32(address + 12, routine);
  guest::Write32(address + 16, context);
  return address;
}

std::shared_ptr<Object> MakeTimer(bool manual) {
  auto timer = std::make_shared<Object>(kernel::kTimer);
  timer->manual_reset = manual;
  return timer;
}

class DpcTimersTest : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    std::lock_guard<std::mutex> lock(g_calls_lock);
    // The record is global, so calls left from an earlier test would upset the counts that each
    // test waits for.
    g_calls.clear();
  }
};

TEST_F(DpcTimersTest, DpcsRunInQueueOrderOnTheDpcThread) {
  const uint32_t routine = Routine(RecordingDpc);
  const uint32_t a = MakeDpc(Scratch(), routine, 0x100);
  const uint32_t b = MakeDpc(Scratch() + 0x40, routine, 0x200);
  // Queued between the two real DPCs, to show that one without a routine does not hold up those
  // behind it.
  const uint32_t idle = MakeDpc(Scratch() + 0x80, 0, 0);
  EXPECT_TRUE(kernel::InsertQueueDpc(a, 1000, 1001));
  EXPECT_TRUE(kernel::InsertQueueDpc(idle, 0, 0));  // no routine: dequeued only
  EXPECT_TRUE(kernel::InsertQueueDpc(b, 2000, 2001));
  ASSERT_TRUE(Eventually([] { return Calls() == 2; }));
  EXPECT_EQ(g_calls[0].dpc, a);
  EXPECT_EQ(g_calls[0].context, 0x100u);
  EXPECT_EQ(g_calls[0].argument1, 1000u);
  EXPECT_EQ(g_calls[0].argument2, 1001u);
  EXPECT_EQ(g_calls[0].inserted, 0u);
  EXPECT_EQ(g_calls[1].dpc, b);
  EXPECT_EQ(g_calls[1].argument1, 2000u);
  EXPECT_EQ(g_calls[0].thread_id, g_calls[1].thread_id);
  // Queueing stores the arguments in the guest structure itself, at offsets 20 and 24.
  EXPECT_EQ(guest::Read32(b + 20), 2000u);
  EXPECT_EQ(guest::Read32(b + 24), 2001u);
  EXPECT_TRUE(Eventually([&] { return guest::Read8(idle + 2) == 0; }));
}

TEST_F(DpcTimersTest, AQueuedDpcIsClaimedOnceEvenFromManyThreads) {
  g_hold = std::make_shared<Object>(kernel::kEvent);
  const uint32_t routine = Routine(RecordingDpc);
  // Parks the DPC thread inside its routine until g_hold is set. Without it the contested DPC
  // could be dequeued during the race and then rightly be claimed a second time.
  const uint32_t blocker = MakeDpc(Scratch(), routine, 1);
  const uint32_t dpc = MakeDpc(Scratch() + 0x40, routine, 2);
  ASSERT_TRUE(kernel::InsertQueueDpc(blocker, 0, 0));
  ASSERT_TRUE(Eventually([] { return Calls() == 1; }));  // the DPC thread is now busy
  std::atomic<int> claimed{0};
  std::vector<std::thread> racers;
  for (int i = 0; i < 4; ++i) {
    racers.emplace_back([&, i] {
      // Adding the bool result counts the successful inserts: of 400 attempts by four threads just
      // one may win.
      for (int j = 0; j < 100; ++j) claimed += kernel::InsertQueueDpc(dpc, 10 + i, j);
    });
  }
  for (auto& t : racers) t.join();
  EXPECT_EQ(claimed.load(), 1);
  kernel::SetEvent(*g_hold);
  ASSERT_TRUE(Eventually([] { return Calls() == 2; }));
  // Gives a wrongly queued second run time to show up before the count is checked again.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(Calls(), 2u);
  EXPECT_EQ(g_calls[1].dpc, dpc);
  EXPECT_EQ(guest::Read8(dpc + 2), 0u);
}

TEST_F(DpcTimersTest, OneShotTimerFiresOnceNotBeforeItsTime) {
  auto timer = MakeTimer(true);
  const auto start = std::chrono::steady_clock::now();
  kernel::SetTimer(timer, RelativeMs(100), 0, 0, nullptr, 0, 0);
  EXPECT_EQ(kernel::Wait({timer}, false, RelativeMs(5000), false), 0u);
  const double waited = MsSince(start);
  EXPECT_GE(waited, 100.0);
  // The lower bound is strict, since a timer may not fire early; the upper one is loose, to
  // tolerate a busy machine.
  EXPECT_LT(waited, 3000.0);
  // An expired one-shot timer is no longer armed, so the cancel reports false and leaves the
  // signalled state alone.
  EXPECT_FALSE(kernel::CancelTimer(*timer));
  EXPECT_EQ(timer->state, 1);
}

TEST_F(DpcTimersTest, ReArmingReplacesTheEarlierArming) {
  const uint32_t routine = Routine(RecordingDpc);
  const uint32_t dpc = MakeDpc(Scratch(), routine, 5);
  auto timer = MakeTimer(false);
  const auto start = std::chrono::steady_clock::now();
  // Were this arming to survive the next one, its call would come at about 30 ms and fail the 120
  // ms check, or show up as a second call.
  kernel::SetTimer(timer, RelativeMs(30), 0, dpc, nullptr, 0, 0);
  kernel::SetTimer(timer, RelativeMs(120), 0, dpc, nullptr, 0, 0);
  ASSERT_TRUE(Eventually([] { return Calls() == 1; }));
  EXPECT_GE(Ms(g_calls[0].at - start).count(), 120.0);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(Calls(), 1u);
  // The DPC of a timer gets the system time as its two arguments.
  const int64_t when = static_cast<int64_t>(g_calls[0].argument1) |
                       (static_cast<int64_t>(g_calls[0].argument2) << 32);
  // The limit is 60 seconds in 100 ns units, enough to tell a real system time from swapped or
  // missing halves.
  EXPECT_LE(std::llabs(when - kernel::Now100ns()), 600000000LL);
}

TEST_F(DpcTimersTest, CancelledTimerKeepsItsStateAndNeverFires) {
  auto timer = MakeTimer(true);
  // Signalled by hand first, so that the clearing done by arming can be observed.
  timer->state = 1;
  kernel::SetTimer(timer, RelativeMs(40), 0, 0, nullptr, 0, 0);
  EXPECT_EQ(timer->state, 0);  // arming clears it
  EXPECT_TRUE(kernel::CancelTimer(*timer));
  EXPECT_FALSE(kernel::CancelTimer(*timer));
  // More than twice the 40 ms due time: a timer that had survived the cancel would have fired by
  // now.
  std::this_thread::sleep_for(std::chrono::milliseconds(90));
  EXPECT_EQ(timer->state, 0);
}

TEST_F(DpcTimersTest, AbsoluteTimeInThePastExpiresAtOnce) {
  auto timer = MakeTimer(true);
  const auto start = std::chrono::steady_clock::now();
  // A positive time is absolute, while RelativeMs gives negative ones. This is 10,000,000 units of
  // 100 ns, one second, in the past.
  kernel::SetTimer(timer, kernel::Now100ns() - 10000000, 0, 0, nullptr, 0, 0);
  EXPECT_EQ(kernel::Wait({timer}, false, RelativeMs(5000), false), 0u);
  EXPECT_LT(MsSince(start), 1000.0);
}

TEST_F(DpcTimersTest, TimerWhoseApcThreadEndedStillSignalsAndQueuesItsDpc) {
  const uint32_t routine = Routine(RecordingDpc);
  const uint32_t dpc = MakeDpc(Scratch(), routine, 6);
  auto gone = std::make_shared<kernel::Thread>();
  auto timer = MakeTimer(true);
  kernel::SetTimer(timer, RelativeMs(5), 0, dpc, gone, routine, 0);
  // Drops the test's own reference to the APC's thread straight after arming; the signal and the
  // DPC must not depend on it.
  gone.reset();
  EXPECT_EQ(kernel::Wait({timer}, false, RelativeMs(5000), false), 0u);
  ASSERT_TRUE(Eventually([] { return Calls() == 1; }));
  EXPECT_EQ(g_calls[0].dpc, dpc);
}

TEST_F(DpcTimersTest, PeriodicTimerKeepsItsPeriodOnAverage) {
  const uint32_t routine = Routine(RecordingDpc);
  const uint32_t dpc = MakeDpc(Scratch(), routine, 7);
  auto timer = MakeTimer(false);
  constexpr int kPeriods = 40;
  const auto start = std::chrono::steady_clock::now();
  kernel::SetTimer(timer, RelativeMs(16), 16, dpc, nullptr, 0, 0);
  // 41 expiries at 16 ms take about 656 ms; the 20 s limit only bounds a failure.
  ASSERT_TRUE(Eventually([] { return Calls() >= kPeriods + 1; }, std::chrono::seconds(20)));
  kernel::CancelTimer(*timer);
  // Cancelling does not recall a DPC already under way, and its append could move the vector's
  // elements during the loop below.
  std::lock_guard<std::mutex> lock(g_calls_lock);
  // The k-th expiry never comes before start + 16 (k + 1) ms; without drift
  // the average interval stays near 16 ms however late single expiries are.
  for (int k = 0; k <= kPeriods; ++k) {
    // The first call may not come before 16 ms, nor the last, with k = 40, before 656 ms.
    EXPECT_GE(Ms(g_calls[k].at - start).count(), 16.0 * (k + 1));
  }
  // Measured from the arming: one late expiry, the first included, cannot
  // pull the mean below the period, and without drift lateness does not add up.
  const double mean = Ms(g_calls[kPeriods].at - start).count() / (kPeriods + 1);
  EXPECT_GE(mean, 16.0);
  // Allows 41 expiries up to 1230 ms in total, nearly twice the ideal.
  EXPECT_LT(mean, 30.0);
}

}  // namespace
