// The dispatcher: waits for any and for all, consumption, mutant ownership,
// semaphore limits, time-outs, APCs, and waits across real guest threads.
#include "runtime/kernel/waits/dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>

#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/objects/handles.h"
#include "runtime/kernel/status.h"
#include "runtime/kernel/threads/thread.h"
#include "tests/kernel/kernel_test.h"

namespace {

using kernel::Object;
using kerneltest::Eventually;
using kerneltest::Join;
using kerneltest::MsSince;
using kerneltest::RelativeMs;
using kerneltest::Routine;
using kerneltest::Spawn;
using Objects = std::vector<std::shared_ptr<Object>>;

// Builds a host object with no guest structure behind it. The state is 0 or 1 for an event, 1 for
// a free mutant and the count for a semaphore. A limit of 0 means that releases are not limited.
std::shared_ptr<Object> Make(uint8_t kind, int32_t state, bool manual = false, int32_t limit = 0) {
  auto object = std::make_shared<Object>(kind);
  object->state = state;
  object->manual_reset = manual;
  object->limit = limit;
  return object;
}

// A guest event structure, bound so that state changes are mirrored into it.
std::shared_ptr<Object> GuestEvent(uint32_t address, bool manual, int32_t state) {
  guest::Fill(address, 0, 16);
  // The type byte is 0 for a manual-reset event and 1 for an auto-reset one. FromPointer receives
  // only the address, so the type and state must be in place before it is called.
  guest::Write8(address, manual ? 0 : 1);
  guest::Write32(address + 4, static_cast<uint32_t>(state));
  return kernel::FromPointer(address);
}

class WaitsTest : public harness::GuestTest {};

TEST_F(WaitsTest, WaitAnyReturnsTheFirstSignalledIndexAndConsumesOnlyIt) {
  const uint32_t s = Scratch();
  auto quiet = GuestEvent(s, false, 0);
  auto ready = GuestEvent(s + 0x20, false, 1);
  auto later = GuestEvent(s + 0x40, false, 1);
  // Two of the events are signalled, at indexes 1 and 2. The lower index is returned, and only
  // that event is reset, both in the host object and in the guest's state word.
  EXPECT_EQ(kernel::Wait({quiet, ready, later}, false, 0, false), 1u);
  EXPECT_EQ(ready->state, 0);
  EXPECT_EQ(guest::Read32(s + 0x20 + 4), 0u);
  EXPECT_EQ(later->state, 1);

  auto manual = Make(kernel::kEvent, 1, true);
  EXPECT_EQ(kernel::Wait({manual}, false, 0, false), 0u);
  // A manual-reset event satisfies the wait but stays signalled.
  EXPECT_EQ(manual->state, 1);

  // Missing entries are skipped.
  EXPECT_EQ(kernel::Wait({nullptr, later}, false, 0, false), 1u);
}

TEST_F(WaitsTest, WaitAllConsumesEverythingInOneStepOrNothing) {
  auto event = Make(kernel::kEvent, 1);
  auto semaphore = Make(kernel::kSemaphore, 0);
  // The event is ready but the semaphore is not, so the wait times out and must leave the event
  // signalled.
  EXPECT_EQ(kernel::Wait({event, semaphore}, true, RelativeMs(20), false), kernel::kStatusTimeout);
  EXPECT_EQ(event->state, 1);
  EXPECT_EQ(semaphore->state, 0);
  uint32_t status = 1;
  // Releasing 2 makes both objects ready. The wait then takes 1 from the semaphore and leaves 1.
  kernel::ReleaseSemaphore(*semaphore, 2, status);
  EXPECT_EQ(kernel::Wait({event, semaphore}, true, 0, false), 0u);
  EXPECT_EQ(event->state, 0);
  EXPECT_EQ(semaphore->state, 1);
  // Waiting for all of nothing succeeds at once, while a list holding only a missing entry times
  // out.
  EXPECT_EQ(kernel::Wait({}, true, 0, false), 0u);
  EXPECT_EQ(kernel::Wait({nullptr}, true, 0, false), kernel::kStatusTimeout);
}

TEST_F(WaitsTest, MutantRecursionAndRelease) {
  auto mutant = Make(kernel::kMutant, 1);
  EXPECT_EQ(kernel::Wait({mutant}, false, 0, false), 0u);
  // The test's own thread is not a guest thread, so its ownership is recorded under the host's
  // marker.
  EXPECT_EQ(mutant->owner, kernel::kHostOwner);
  EXPECT_EQ(mutant->state, 0);
  EXPECT_EQ(kernel::Wait({mutant}, false, 0, false), 0u);
  // Taking the mutant again from the same thread succeeds and only raises the recursion, so two
  // releases are needed to free it.
  EXPECT_EQ(mutant->recursion, 2);
  uint32_t status = 1;
  // The return value is the state before the release. It is 0 here because the mutant was held,
  // and the host still owns it afterwards.
  EXPECT_EQ(kernel::ReleaseMutant(*mutant, status), 0);
  EXPECT_EQ(status, kernel::kStatusSuccess);
  EXPECT_EQ(mutant->owner, kernel::kHostOwner);
  kernel::ReleaseMutant(*mutant, status);
  EXPECT_EQ(mutant->owner, 0u);
  EXPECT_EQ(mutant->state, 1);
  // Releasing a free mutant changes nothing: it returns the current state, 1, and reports the
  // error through the status.
  EXPECT_EQ(kernel::ReleaseMutant(*mutant, status), 1);
  EXPECT_EQ(status, kernel::kStatusMutantNotOwned);
}

TEST_F(WaitsTest, ReleasingAnotherThreadsMutantIsRefused) {
  auto mutant = Make(kernel::kMutant, 1);
  uint32_t status = 0;
  int32_t previous = -1;
  // The join makes sure the owning thread has ended without releasing the mutant before this
  // thread tries to.
  Join(Spawn([&] {
    kernel::Wait({mutant}, false, 0, false);
    // Owned by the guest thread; the test's thread below is not the owner.
  }));
  const uint32_t owner = mutant->owner;
  EXPECT_NE(owner, kernel::kHostOwner);
  previous = kernel::ReleaseMutant(*mutant, status);
  EXPECT_EQ(status, kernel::kStatusMutantNotOwned);
  EXPECT_EQ(previous, 1);  // abandoned by its ended owner, so free again
  EXPECT_EQ(mutant->owner, 0u);
}

TEST_F(WaitsTest, MutantAbandonedByItsEndedOwnerGoesToTheNextWaiterMarked) {
  auto mutant = Make(kernel::kMutant, 1);
  Join(Spawn([&] { kernel::Wait({mutant}, false, 0, false); }));
  auto other = Make(kernel::kEvent, 0);
  // The mutant is at index 1, so the result is the abandoned base code plus 1. The wait still
  // grants ownership.
  EXPECT_EQ(kernel::Wait({other, mutant}, false, RelativeMs(1000), false),
            kernel::kStatusAbandonedWait0 + 1);
  EXPECT_EQ(mutant->owner, kernel::kHostOwner);
  uint32_t status = 1;
  // The mutant has to be freed first, so that the next wait is a new acquisition and not a
  // recursive one.
  kernel::ReleaseMutant(*mutant, status);
  EXPECT_EQ(kernel::Wait({mutant}, false, 0, false), 0u);  // reported once only
}

TEST_F(WaitsTest, SemaphoreLimit) {
  struct Case {
    int32_t count, limit, release;
    uint32_t status;
    int32_t after;
  };
  // The total is compared with the limit: 1 + 2 = 3 is refused at limit 2, allowed at limit 3, and
  // unchecked at limit 0. Releasing 0 succeeds without a change, and negative amounts are invalid
  // even when there is no limit.
  for (const Case c :
       {Case{1, 2, 2, kernel::kStatusSemaphoreLimitExceeded, 1},
        Case{1, 0, 2, kernel::kStatusSuccess, 3}, Case{1, 3, 2, kernel::kStatusSuccess, 3},
        Case{1, 2, 0, kernel::kStatusSuccess, 1},
        Case{1, 0, -1, kernel::kStatusInvalidParameter, 1},
        Case{1, 2, INT32_MIN, kernel::kStatusInvalidParameter, 1}}) {
    auto semaphore = Make(kernel::kSemaphore, c.count, false, c.limit);
    uint32_t status = 99;
    // The previous count is returned whether the release is accepted or refused.
    EXPECT_EQ(kernel::ReleaseSemaphore(*semaphore, c.release, status), c.count);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(semaphore->state, c.after);
  }
}

TEST_F(WaitsTest, EventOperationsReturnThePreviousState) {
  const uint32_t s = Scratch();
  auto event = GuestEvent(s, false, 0);
  EXPECT_EQ(kernel::PulseEvent(*event), 0);
  EXPECT_EQ(event->state, 1);  // a pulse leaves it set
  EXPECT_EQ(guest::Read32(s + 4), 1u);
  EXPECT_EQ(kernel::SetEvent(*event), 1);
  EXPECT_EQ(kernel::ResetEvent(*event), 1);
  EXPECT_EQ(guest::Read32(s + 4), 0u);
}

TEST_F(WaitsTest, TimeOutsComeNoEarlierThanAsked) {
  auto start = std::chrono::steady_clock::now();
  // With no objects to wait for, a wait for any acts as a plain delay and ends with the time-out
  // status.
  EXPECT_EQ(kernel::Wait({}, false, RelativeMs(1), false), kernel::kStatusTimeout);
  EXPECT_GE(MsSince(start), 1.0);
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(kernel::Wait({Make(kernel::kEvent, 0)}, false, RelativeMs(120), false),
            kernel::kStatusTimeout);
  const double waited = MsSince(start);
  EXPECT_GE(waited, 120.0);
  EXPECT_LT(waited, 2000.0);
  // An absolute time in the past examines the objects once.
  EXPECT_EQ(kernel::Wait({Make(kernel::kEvent, 0)}, false, 1, false), kernel::kStatusTimeout);
  // A signalled object still satisfies the wait although the deadline has already passed.
  EXPECT_EQ(kernel::Wait({Make(kernel::kEvent, 1)}, false, 1, false), 0u);
  // An absolute time 30 ms ahead.
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(kernel::Wait({}, false, kernel::Now100ns() + 300000, false), kernel::kStatusTimeout);
  // The deadline is 300000 units of 100 ns, or 30 ms. It was fixed on another clock, so 1 ms of
  // slack is allowed.
  EXPECT_GE(MsSince(start), 29.0);
}

std::atomic<int> g_apcs{0};
void CountingApc(X86Context& ctx, uint8_t*) {
  ++g_apcs;
  guest::Return(ctx, 12);
}

TEST_F(WaitsTest, AlertableWaitRunsQueuedApcsButASignalledObjectWins) {
  g_apcs = 0;
  const uint32_t apc = Routine(CountingApc);
  std::atomic<uint32_t> with_apc{0}, with_signal{0};
  // APCs are queued to a guest thread, so the waits run in a spawned one, where kernel::Current()
  // refers to it.
  Join(Spawn([&] {
    kernel::Thread& self = *kernel::Current();
    kernel::QueueApc(self, apc, 0, 0, 0);
    // The APC is already queued, but the signalled event decides the result and the APC stays
    // queued. The next wait has no objects, so it runs the APC and reports that. Swapping the two
    // waits would lose this check.
    with_signal = kernel::Wait({Make(kernel::kEvent, 1)}, false, RelativeMs(1), true);
    with_apc = kernel::Wait({}, false, RelativeMs(1), true);
  }));
  EXPECT_EQ(with_signal.load(), 0u);
  EXPECT_EQ(with_apc.load(), kernel::kStatusUserApc);
  EXPECT_EQ(g_apcs.load(), 1);
}

TEST_F(WaitsTest, WaitersLookAgainEvenWithoutANotification) {
  auto event = Make(kernel::kEvent, 0);
  std::atomic<uint32_t> result{99};
  auto thread = Spawn([&] { result = kernel::Wait({event}, false, kernel::kNoTimeout, false); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  {
    // A state change nobody announces: only the periodic re-check finds it.
    std::lock_guard<std::mutex> lock(kernel::DispatchLock());
    // SetSignal changes the state without waking anyone, unlike SetEvent, and it is called with
    // the dispatcher's lock held.
    kernel::SetSignal(*event, 1);
  }
  const auto start = std::chrono::steady_clock::now();
  Join(thread);
  EXPECT_EQ(result.load(), 0u);
  EXPECT_LT(MsSince(start), 1000.0);
}

TEST_F(WaitsTest, WaiterWakesWhenAnotherThreadSignals) {
  auto event = Make(kernel::kEvent, 0);
  std::atomic<double> woke_after{0};
  // The clock starts before the thread exists and the signal is sent only after a 30 ms sleep, so
  // waking any earlier than 30 ms would mean that the wait ended without the signal.
  const auto start = std::chrono::steady_clock::now();
  auto thread = Spawn([&] {
    EXPECT_EQ(kernel::Wait({event}, false, kernel::kNoTimeout, false), 0u);
    woke_after = MsSince(start);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  kernel::SetEvent(*event);
  Join(thread);
  EXPECT_GE(woke_after.load(), 30.0);
  // The event is auto-reset, so the wait that it woke has consumed it.
  EXPECT_EQ(event->state, 0);
}

// Several guest threads take one mutant and one auto-reset event together
// (a wait for all) around a plain read-modify-write of guest memory: only
// mutual exclusion keeps the count exact.
std::shared_ptr<Object> g_mutant, g_lock_event;
uint32_t g_counter_address = 0;
constexpr int kRounds = 400;

void ContendingWorker(X86Context& ctx, uint8_t*) {
  for (int i = 0; i < kRounds; ++i) {
    EXPECT_EQ(kernel::Wait({g_mutant, g_lock_event}, true, kernel::kNoTimeout, false), 0u);
    const uint32_t value = guest::Read32(g_counter_address);
    // Yielding between the read and the write on every sixteenth round gives other threads a
    // chance to step in, which would lose an increment if the exclusion failed.
    if ((i & 15) == 0) std::this_thread::yield();
    guest::Write32(g_counter_address, value + 1);
    uint32_t status = 1;
    // Odd rounds give back the event first and even rounds the mutant first. In between, one of
    // the two is free and the other is not, and a waiter must not go ahead with just one.
    if (i & 1) {
      kernel::SetEvent(*g_lock_event);
      kernel::ReleaseMutant(*g_mutant, status);
    } else {
      kernel::ReleaseMutant(*g_mutant, status);
      kernel::SetEvent(*g_lock_event);
    }
    EXPECT_EQ(status, 0u);
  }
  guest::Return(ctx, 4);
}

TEST_F(WaitsTest, GuestThreadsContendingForObjectsExcludeEachOther) {
  g_mutant = Make(kernel::kMutant, 1);
  // The auto-reset event acts as a second lock. It must start signalled, or no worker could ever
  // pass its first wait.
  g_lock_event = Make(kernel::kEvent, 1);
  g_counter_address = Scratch() + 0x800;
  guest::Write32(g_counter_address, 0);
  const uint32_t worker = Routine(ContendingWorker);
  Objects threads;
  for (int i = 0; i < 4; ++i) {
    auto thread = kernel::CreateThread(0, 0, 0, worker, 0, false);
    ASSERT_TRUE(kernel::StartThread(thread));
    threads.push_back(thread);
  }
  // Thread objects become signalled when their threads end, so this wait for all joins the
  // workers, with 30 seconds as the limit.
  ASSERT_EQ(kernel::Wait(threads, true, RelativeMs(30000), false), 0u);
  // Four workers with 400 rounds each must give exactly 1600, and a single lost update would leave
  // the count lower.
  EXPECT_EQ(guest::Read32(g_counter_address), 4u * kRounds);
  EXPECT_EQ(g_mutant->state, 1);
}

}  // namespace
