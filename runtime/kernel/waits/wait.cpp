/*
 * Blocks the calling thread until its objects satisfy the wait, an alertable wait finds queued
 * APCs, or the time runs out. Each pass tests and consumes under one hold of the dispatch lock, so
 * two waiters cannot take the same signal, and sleeping gives the lock up so that signallers can
 * get in.
 */
#include <algorithm>

#include "runtime/kernel/status.h"
#include "runtime/kernel/threads/thread.h"
#include "runtime/kernel/waits/dispatcher.h"
#include "runtime/kernel/waits/dispatcher_state.h"

namespace kernel {

namespace {

bool Signalled(const Object* object, uint32_t me) {
  if (!object) return false;
  // A mutant counts as available to its own owner even at state 0; otherwise a thread taking it a
  // second time would wait for itself.
  if (object->kind == kMutant) return object->state > 0 || object->owner == me;
  return object->state > 0;
}

// Takes what the wait consumes; true when it acquired an abandoned mutant.
bool Consume(const std::shared_ptr<Object>& object, uint32_t me) {
  switch (object->kind) {
    case kSemaphore:
      SetSignal(*object, object->state - 1);
      return false;
    case kMutant: {
      if (object->owner == me) {
        ++object->recursion;
        return false;
      }
      const bool abandoned = object->abandoned;
      // Cleared on acquisition, so only the first new owner is told of the abandonment.
      object->abandoned = false;
      TakeMutant(object);
      return abandoned;
    }
    case kEvent:
    case kTimer:
      if (!object->manual_reset) SetSignal(*object, 0);
      return false;
    // Other kinds, such as threads, keep their signal, so one ending releases every waiter.
    default:
      return false;
  }
}

// One examination of the list under the dispatch lock.
bool TrySatisfy(const std::vector<std::shared_ptr<Object>>& objects, bool wait_all, uint32_t me,
                uint32_t& result) {
  if (wait_all) {
    if (objects.empty()) {
      result = kStatusSuccess;
      return true;
    }
    // Nothing is consumed until the whole list has passed, so a failed attempt leaves no object
    // half taken.
    for (const auto& object : objects) {
      if (!Signalled(object.get(), me)) return false;
    }
    bool abandoned = false;
    for (const auto& object : objects) abandoned |= Consume(object, me);
    result = abandoned ? kStatusAbandonedWait0 : kStatusSuccess;
    return true;
  }
  for (size_t i = 0; i < objects.size(); ++i) {
    if (!Signalled(objects[i].get(), me)) continue;
    const bool abandoned = Consume(objects[i], me);
    // An abandoned mutant at index 2 gives 0x80 + 2 = 0x82.
    result = static_cast<uint32_t>(i) + (abandoned ? kStatusAbandonedWait0 : 0);
    return true;
  }
  return false;
}

bool HasApcs(Thread& thread) {
  std::lock_guard<std::mutex> lock(thread.mutex);
  return !thread.apcs.empty();
}

}  // namespace

uint32_t Wait(const std::vector<std::shared_ptr<Object>>& objects, bool wait_all, int64_t timeout,
              bool alertable) {
  SuspendPoint();
  Thread* self = Current();
  const uint32_t me = self ? self->kthread : kHostOwner;
  const bool has_deadline = timeout != kNoTimeout;
  // Fixed once before the loop, so repeated rechecks do not stretch a relative time-out.
  const auto deadline =
      has_deadline ? ToDeadline(timeout) : std::chrono::steady_clock::time_point{};
  uint32_t result = kStatusTimeout;
  bool run_apcs = false;
  {
    std::unique_lock<std::mutex> lock(g_dispatch);
    for (;;) {
      // Objects come before APCs and the deadline, so a time-out of 0 still polls once.
      if (TrySatisfy(objects, wait_all, me, result)) break;
      if (alertable && self && HasApcs(*self)) {
        run_apcs = true;
        break;
      }
      if (has_deadline) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
          result = kStatusTimeout;
          break;
        }
        // With 120 ms left and no signal, the sleeps are about 50, 50 and 20 ms.
        g_cv.wait_until(lock, std::min(deadline, now + kRecheck));
      } else {
        g_cv.wait_for(lock, kRecheck);
      }
    }
  }
  if (run_apcs) {
    // Runs after the dispatch lock is released: an APC that waits or signals would lock that
    // non-recursive mutex again.
    RunApcs(*self);
    result = kStatusUserApc;
  }
  SuspendPoint();
  return result;
}

}  // namespace kernel
