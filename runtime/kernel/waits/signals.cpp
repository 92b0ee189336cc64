// Signalling operations and mutant ownership, all under the dispatch lock.
#include <algorithm>
#include <climits>
#include <condition_variable>

#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/status.h"
#include "runtime/kernel/threads/thread.h"
#include "runtime/kernel/waits/dispatcher.h"
#include "runtime/kernel/waits/dispatcher_state.h"

namespace kernel {

// Never destroyed: waiters may still sleep on them while the process exits.
std::mutex& g_dispatch = *new std::mutex;
std::condition_variable& g_cv = *new std::condition_variable;

std::mutex& DispatchLock() {
  return g_dispatch;
}

// Every wait shares this one condition variable, so waking a single sleeper could pick a thread
// whose objects did not change and leave the right one asleep until its recheck.
void SignalChanged() {
  g_cv.notify_all();
}

void SetSignal(Object& object, int32_t state) {
  object.state = state;
  // An object whose address is 0 has no guest header to mirror into; only the host-side state
  // changes.
  if (object.address) guest::Write32(object.address + 4, static_cast<uint32_t>(state));
}

uint32_t CallerIdentity() {
  Thread* self = Current();
  return self ? self->kthread : kHostOwner;
}

void TakeMutant(const std::shared_ptr<Object>& mutant) {
  Thread* self = Current();
  mutant->owner = self ? self->kthread : kHostOwner;
  mutant->recursion = 1;
  SetSignal(*mutant, 0);
  // A caller without a thread object has no list to record the mutant in, so AbandonMutants never
  // frees what it holds.
  if (!self) return;
  // Drop entries this thread no longer owns, so the list stays short.
  auto& owned = self->owned;
  owned.erase(std::remove_if(owned.begin(), owned.end(),
                             [self](const std::weak_ptr<Object>& w) {
                               auto m = w.lock();
                               return !m || m->owner != self->kthread;
                             }),
              owned.end());
  owned.push_back(mutant);
}

void AbandonMutants(Thread& thread) {
  std::lock_guard<std::mutex> lock(g_dispatch);
  bool freed = false;
  for (const auto& weak : thread.owned) {
    auto mutant = weak.lock();
    // The list can hold stale entries: a mutant since destroyed, released, or taken by another
    // thread. Only those this thread still owns may be freed.
    if (!mutant || mutant->owner != thread.kthread) continue;
    mutant->owner = 0;
    mutant->recursion = 0;
    mutant->abandoned = true;
    // State 1 lets the next waiter in; the abandoned flag stays set until that waiter's Consume
    // reads and clears it.
    SetSignal(*mutant, 1);
    freed = true;
  }
  thread.owned.clear();
  if (freed) SignalChanged();
}

int32_t SetEvent(Object& event) {
  std::lock_guard<std::mutex> lock(g_dispatch);
  const int32_t previous = event.state;
  SetSignal(event, 1);
  SignalChanged();
  return previous;
}

// No waiter is woken, because clearing a signal cannot satisfy a wait.
int32_t ResetEvent(Object& event) {
  std::lock_guard<std::mutex> lock(g_dispatch);
  const int32_t previous = event.state;
  SetSignal(event, 0);
  return previous;
}

int32_t PulseEvent(Object& event) {
  return SetEvent(event);
}

int32_t ReleaseSemaphore(Object& semaphore, int32_t count, uint32_t& status) {
  std::lock_guard<std::mutex> lock(g_dispatch);
  const int32_t previous = semaphore.state;
  // A release only ever raises the count; a negative one would take counts
  // no waiter consumed.
  if (count < 0) {
    status = kStatusInvalidParameter;
    return previous;
  }
  // The sum is made in 64 bits because a count near INT32_MAX would overflow. A limit of 0 means
  // that only INT32_MAX bounds the count. With limit 3 and state 2, releasing 2 wants 4: the call
  // fails and the state stays 2, with no partial release.
  const int64_t wanted = static_cast<int64_t>(previous) + count;
  if ((semaphore.limit != 0 && semaphore.limit < wanted) || wanted > INT32_MAX) {
    status = kStatusSemaphoreLimitExceeded;
    return previous;
  }
  SetSignal(semaphore, static_cast<int32_t>(wanted));
  status = kStatusSuccess;
  SignalChanged();
  return previous;
}

int32_t ReleaseMutant(Object& mutant, uint32_t& status) {
  const uint32_t me = CallerIdentity();
  std::lock_guard<std::mutex> lock(g_dispatch);
  if (mutant.owner != me) {
    status = kStatusMutantNotOwned;
    return mutant.state;
  }
  const int32_t previous = mutant.state;
  // A mutant taken twice by its owner has recursion 2. The first release leaves 1, still owned and
  // with no waiter woken; the second reaches 0, clears the owner and signals it.
  if (--mutant.recursion <= 0) {
    mutant.recursion = 0;
    mutant.owner = 0;
    SetSignal(mutant, 1);
    SignalChanged();
  }
  status = kStatusSuccess;
  return previous;
}

}  // namespace kernel
