// The dispatcher: how threads wait for events, semaphores, mutants, timers
// and threads, and how those are signalled. One mutex and one condition
// variable serve every wait in the process; waiters re-examine their objects
// whenever anything is signalled and at least every 50 ms. Every signal-state
// change is mirrored into the guest's own dispatcher header (+4).
//
// Lock order: the timer lock, then the dispatch lock, then a thread's own
// mutex.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "runtime/kernel/objects/object.h"

namespace kernel {

// Console time values: signed 100 ns counts; negative relative to now,
// otherwise absolute since 1601-01-01.
constexpr int64_t kNoTimeout = 0x7FFFFFFFFFFFFFFF;
constexpr int64_t kUnixEpoch100ns = 116444736000000000;
// The longest a waiter sleeps before it looks at its objects again.
constexpr std::chrono::milliseconds kRecheck{50};
// The identity of a mutant owner that has no thread object.
constexpr uint32_t kHostOwner = 1;

std::mutex& DispatchLock();
void SignalChanged();
// The caller holds the dispatch lock.
void SetSignal(Object& object, int32_t state);

// The host wall clock in 100 ns units since 1601-01-01.
int64_t Now100ns();
// How long from now a console time value lies (0 for a past absolute time).
std::chrono::nanoseconds IntervalOf(int64_t time);
std::chrono::steady_clock::time_point ToDeadline(int64_t time);

// Result: the index of the satisfying object (wait for any), 0 (wait for
// all), 0x80 + index when that object was a mutant abandoned by its ended
// owner, 0x102 on time-out, 0xC0 when user APCs were delivered.
uint32_t Wait(const std::vector<std::shared_ptr<Object>>& objects, bool wait_all, int64_t timeout,
              bool alertable);

int32_t SetEvent(Object& event);
int32_t ResetEvent(Object& event);
// Sets the event and wakes every waiter; it stays set.
int32_t PulseEvent(Object& event);
int32_t ReleaseSemaphore(Object& semaphore, int32_t count, uint32_t& status);
int32_t ReleaseMutant(Object& mutant, uint32_t& status);

// The caller's identity as a mutant owner: its thread block, or 1.
uint32_t CallerIdentity();
// Makes the caller the owner of `mutant` (recursion 1, not signalled). The
// caller holds the dispatch lock.
void TakeMutant(const std::shared_ptr<Object>& mutant);
// Frees every mutant the ending thread still owns, marking each abandoned.
void AbandonMutants(class Thread& thread);

}  // namespace kernel
